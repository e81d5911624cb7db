CREATE OR ALTER PROCEDURE SP_CHECKFALTADIA (
  DATAINICIAL DATE,
  DATAFINAL DATE
)
AS
BEGIN
  /* Calculates the employees' absences for the days from DATAINICIAL to DATAFINAL.
     Its body belongs to the time-clock subsystem (people, staff and time clock),
     which replaces this empty one with CREATE OR ALTER. */
  EXIT;
END
