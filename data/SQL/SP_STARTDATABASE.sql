CREATE OR ALTER PROCEDURE SP_STARTDATABASE (
  SEGMENTO VARCHAR(30),
  SENHAADMIN VARCHAR(100),
  SENHAMASTER VARCHAR(100)
)
AS
BEGIN
  /* First data of a new database, for the business segment SEGMENTO.
     SENHAADMIN and SENHAMASTER are the digests of the initial access codes of the
     first administrator and of the master user (the program's access-code digest, made with the
     installation's salt of SISTEMA, which the program stores before calling this procedure); the
     codes themselves never come here. */

  /* the installation's version row (its version is stamped by the program) */
  IF (NOT EXISTS(SELECT 1 FROM SISTEMA)) THEN
    INSERT INTO SISTEMA (SIS_UUID, SIS_VERSAO1, SIS_VERSAO2, SIS_VERSAO3)
      VALUES (UUID_TO_CHAR(GEN_UUID()), 0, 0, 0);

  /* built-in company, with the installation's segment */
  UPDATE OR INSERT INTO EMPRESA (EMP_UUID, EMP_FANTASIA, EMP_SEGMENTO, EMP_COMPARTILHA,
      EMP_IDINTERNO, EMP_ATIVO, EMP_ENDPAIS, EMP_ENDPAISCOD)
    VALUES ('IDDEFAULT', 'EMPRESA PADRÃO', :SEGMENTO, 'itemIsolado',
      'IDDEFAULT', 1, 'BRASIL', 1058)
    MATCHING (EMP_UUID);

  /* built-in employee of the built-in company */
  UPDATE OR INSERT INTO FUNCIONARIO (FUN_UUID, EMP_UUID, FUN_NOME, FUN_ATIVO, FUN_IDINTERNO)
    VALUES ('IDDEFAULT', 'IDDEFAULT', 'FUNCIONÁRIO PADRÃO', 1, 'IDDEFAULT')
    MATCHING (FUN_UUID);

  /* master user, for the management of the installation */
  UPDATE OR INSERT INTO USUARIO (USU_UUID, USU_NOME, USU_PASSWORD, USU_PERM, USU_IDINTERNO,
      EMP_UUID, FUN_UUID)
    VALUES ('IDMASTER', 'MASTER', :SENHAMASTER, '', 'IDMASTER', 'IDDEFAULT', 'IDDEFAULT')
    MATCHING (USU_UUID);

  /* first administrator, with nothing blocked */
  UPDATE OR INSERT INTO USUARIO (USU_UUID, USU_NOME, USU_PASSWORD, USU_PERM, USU_IDINTERNO,
      EMP_UUID, FUN_UUID)
    VALUES ('IDDEFAULT', 'ADMINISTRADOR', :SENHAADMIN, '', 'IDDEFAULT', 'IDDEFAULT', 'IDDEFAULT')
    MATCHING (USU_UUID);
END
