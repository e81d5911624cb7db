CREATE OR ALTER PROCEDURE SP_CONTRATOPARCELA_ATUALIZA
AS
BEGIN
  /* Recalculates the interest of the contract instalments.
     Its body belongs to the contracts subsystem, which replaces this empty one
     with CREATE OR ALTER. */
  EXIT;
END
