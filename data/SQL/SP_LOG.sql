CREATE OR ALTER PROCEDURE SP_LOG (
  TABELA VARCHAR(63)
)
RETURNS (
  PSQL BLOB SUB_TYPE TEXT
)
AS
DECLARE VARIABLE VCAMPO VARCHAR(63);
DECLARE VARIABLE VTIPO SMALLINT;
DECLARE VARIABLE VINS BLOB SUB_TYPE TEXT;
DECLARE VARIABLE VUPD BLOB SUB_TYPE TEXT;
DECLARE VARIABLE VDEL BLOB SUB_TYPE TEXT;
DECLARE VARIABLE VLB VARCHAR(2);
BEGIN
  /* Returns one statement that creates the audit trigger TR_<TABELA>_LOGDB, which writes
     one LOGDB row per inserted, changed or deleted row of the table with the values of its
     columns (for a change, only the columns that changed, old and new value).
     Blob columns and SINCRO_DATAHORA are left out. Date, time, address, user, employee and
     company of the LOGDB row come from its own trigger. */
  VLB = ASCII_CHAR(13) || ASCII_CHAR(10);
  TABELA = UPPER(TRIM(TABELA));
  VINS = '';
  VUPD = '';
  VDEL = '';
  FOR SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE
        FROM RDB$RELATION_FIELDS RF
        JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
       WHERE RF.RDB$RELATION_NAME = :TABELA
         AND F.RDB$COMPUTED_BLR IS NULL
       ORDER BY RF.RDB$FIELD_POSITION
        INTO :VCAMPO, :VTIPO
  DO
  BEGIN
    IF ((VTIPO <> 261) AND (VCAMPO <> 'SINCRO_DATAHORA')) THEN
    BEGIN
      VINS = VINS || '    VD = VD || ''' || VCAMPO || ' = '' || COALESCE(NEW.' || VCAMPO ||
        ' || '''', ''NULL'') || VLB;' || VLB;
      VDEL = VDEL || '    VD = VD || ''' || VCAMPO || ' = '' || COALESCE(OLD.' || VCAMPO ||
        ' || '''', ''NULL'') || VLB;' || VLB;
      VUPD = VUPD || '    IF (NEW.' || VCAMPO || ' IS DISTINCT FROM OLD.' || VCAMPO || ') THEN' || VLB ||
        '      VD = VD || ''' || VCAMPO || ': '' || COALESCE(OLD.' || VCAMPO ||
        ' || '''', ''NULL'') || '' -> '' || COALESCE(NEW.' || VCAMPO || ' || '''', ''NULL'') || VLB;' || VLB;
    END
  END
  PSQL = 'CREATE OR ALTER TRIGGER TR_' || TABELA || '_LOGDB FOR ' || TABELA || VLB ||
    'ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 9999' || VLB ||
    'AS' || VLB ||
    'DECLARE VARIABLE VD BLOB SUB_TYPE TEXT;' || VLB ||
    'DECLARE VARIABLE VT VARCHAR(30);' || VLB ||
    'DECLARE VARIABLE VLB VARCHAR(2);' || VLB ||
    'BEGIN' || VLB ||
    '  VLB = ASCII_CHAR(13) || ASCII_CHAR(10);' || VLB ||
    '  VD = '''';' || VLB ||
    '  IF (INSERTING) THEN' || VLB ||
    '  BEGIN' || VLB ||
    '    VT = ''ADICIONAR'';' || VLB ||
    VINS ||
    '  END' || VLB ||
    '  ELSE IF (UPDATING) THEN' || VLB ||
    '  BEGIN' || VLB ||
    '    VT = ''ALTERAR'';' || VLB ||
    VUPD ||
    '    IF (VD = '''') THEN' || VLB ||
    '      EXIT;' || VLB ||
    '  END' || VLB ||
    '  ELSE' || VLB ||
    '  BEGIN' || VLB ||
    '    VT = ''EXCLUIR'';' || VLB ||
    VDEL ||
    '  END' || VLB ||
    '  INSERT INTO LOGDB (LOD_TABELA, LOD_TIPO, LOD_DETALHES) VALUES (''' || TABELA || ''', :VT, :VD);' || VLB ||
    'END';
  SUSPEND;
END
