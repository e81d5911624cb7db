// Metadata, trigger switching, generators, the server clock, reopening datasets and the row
// copies of the database manager, on embedded Firebird databases made by the test.
#include "firebirddbtest.h"
#include "testsupport.h"

#include "libDB.h"
#include "libDateTime.h"

#include <cmath>

// Fixture whose one helper reads a trigger's catalogue row, so tests can compare its type,
// position and active flag before and after switching.
class DBMetadataTest : public FirebirdDbTest {
protected:
    // Trigger name -> "type/position/active".
    QString triggerState(const QString& name)
    {
        // COALESCE turns a missing sequence into position 0 and a missing inactive flag into 'A'.
        // The name is bound as parameter N, not pasted into the text.
        return m_->GetValueString(QStringLiteral("SELECT RDB$TRIGGER_TYPE || '/' || COALESCE(RDB$TRIGGER_SEQUENCE, 0) || '/' || "
                                                 "IIF(COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0, 'A', 'I') FROM RDB$TRIGGERS "
                                                 "WHERE RDB$TRIGGER_NAME = :N"),
                                  {{QStringLiteral("N"), name}});
    }
};

// Each name list is a run of lines, each ending in CR LF; an empty database gives an empty string
// without setting the failure flag.
TEST_F(DBMetadataTest, NameListsAndExistenceTests)
{
    // A fresh database has no user tables or generators, so both lists are empty rather than
    // failing.
    EXPECT_EQ(m_->GetTableNames(), QString());
    EXPECT_EQ(m_->GetGeneratorNames(), QString());
    EXPECT_FALSE(m_->LastFailed());

    // VEN_CODIGO carries a unique constraint, used below to show that a unique key is not reported
    // as a key column.
    exec(QStringLiteral("CREATE TABLE VENDA (VEN_UUID VARCHAR(36) NOT NULL PRIMARY KEY, VEN_NUMERO INTEGER, "
                        "VEN_CODIGO VARCHAR(10) UNIQUE)"));
    // An unnamed primary key in its own column order, beside a named foreign key.
    exec(QStringLiteral("CREATE TABLE VENDAITEM (VIT_B INTEGER NOT NULL, VIT_A INTEGER NOT NULL, VEN_UUID VARCHAR(36), "
                        "PRIMARY KEY (VIT_B, VIT_A), CONSTRAINT FK_VIT_VENDA FOREIGN KEY (VEN_UUID) REFERENCES VENDA)"));
    // SEMCHAVE has only an unnamed foreign key and no primary key, so GetKeyFieldNames must give
    // it an empty result.
    exec(QStringLiteral("CREATE TABLE SEMCHAVE (X INTEGER, Y VARCHAR(36) REFERENCES VENDA)"));
    // The view must not reach the table list, which below expects exactly the three base tables.
    exec(QStringLiteral("CREATE VIEW V_VENDA AS SELECT VEN_UUID FROM VENDA"));
    // The sequence feeds GetGeneratorNames and the trigger feeds TriggerExists.
    exec(QStringLiteral("CREATE SEQUENCE GEN_VENDA_NUMERO"));
    exec(QStringLiteral("CREATE TRIGGER TR_VENDA FOR VENDA BEFORE INSERT AS BEGIN END"));

    // Because every name carries its own terminator, splitting leaves a trailing empty element; it
    // is removed, and sorting makes the check independent of catalogue order.
    QStringList tables = m_->GetTableNames().split(QStringLiteral("\r\n"));
    ASSERT_EQ(tables.takeLast(), QString());   // every name ends with CR LF
    tables.sort();
    EXPECT_EQ(tables, (QStringList{QStringLiteral("SEMCHAVE"), QStringLiteral("VENDA"), QStringLiteral("VENDAITEM")}));
    // VENDA has three columns; with a terminator after each, the split yields four parts, the last
    // one empty.
    EXPECT_EQ(m_->GetFieldNames(QStringLiteral("VENDA")).split(QStringLiteral("\r\n")).size(), 4);
    // Searching for the name together with its CR LF proves it is a whole line and not the prefix
    // of another column.
    EXPECT_TRUE(m_->GetFieldNames(QStringLiteral("VENDA")).contains(QStringLiteral("VEN_NUMERO\r\n")));
    EXPECT_EQ(m_->GetGeneratorNames(), QStringLiteral("GEN_VENDA_NUMERO\r\n"));

    // Primary key columns only, in key order; a foreign or unique key is no key.
    EXPECT_EQ(m_->GetKeyFieldNames(QStringLiteral("VENDA")), QStringLiteral("VEN_UUID\r\n"));
    // VIT_B comes before VIT_A: the order follows the key definition, not the column order or the
    // alphabet.
    EXPECT_EQ(m_->GetKeyFieldNames(QStringLiteral("VENDAITEM")), QStringLiteral("VIT_B\r\nVIT_A\r\n"));
    EXPECT_EQ(m_->GetKeyFieldNames(QStringLiteral("SEMCHAVE")), QString());

    EXPECT_TRUE(m_->FieldExists(QStringLiteral("VEN_UUID"), QStringLiteral("VENDA")));
    // Lookups are case-sensitive, so lowercase names do not match the stored uppercase ones.
    EXPECT_FALSE(m_->FieldExists(QStringLiteral("ven_uuid"), QStringLiteral("venda")));
    // The field comes first and the table second; swapped arguments find nothing.
    EXPECT_FALSE(m_->FieldExists(QStringLiteral("VENDA"), QStringLiteral("VEN_UUID")));   // the field comes first
    EXPECT_TRUE(m_->TableExists(QStringLiteral("VENDA")));
    EXPECT_FALSE(m_->TableExists(QStringLiteral("venda")));
    EXPECT_TRUE(m_->TriggerExists(QStringLiteral("TR_VENDA")));
    EXPECT_FALSE(m_->TriggerExists(QStringLiteral("TR_NADA")));
    // A name is a value, never SQL text.
    dialogs_->Clear();
    // Spliced into SQL, this quote-laden name would match every row. Expecting false here, with no
    // dialog after, shows that it is bound as a value and raises no error.
    EXPECT_FALSE(m_->TableExists(QStringLiteral("X' OR ''='")));
    EXPECT_FALSE(m_->FieldExists(QStringLiteral("X' OR ''='"), QStringLiteral("VENDA")));
    // An empty request list means neither lookup produced an error report.
    EXPECT_TRUE(dialogs_->Requests().isEmpty());
}

// IncGenerator returns the value after adding the step; step 0 reads the current value without
// changing it.
TEST_F(DBMetadataTest, GeneratorsAreSixtyFourBitAndClockIsTheServers)
{
    exec(QStringLiteral("CREATE SEQUENCE GEN_X"));
    exec(QStringLiteral("ALTER SEQUENCE GEN_X RESTART WITH 5"));
    // After RESTART WITH 5, step 0 returns 5 twice, because reading does not advance the
    // generator.
    EXPECT_EQ(m_->IncGenerator(QStringLiteral("GEN_X"), 0), 5);
    EXPECT_EQ(m_->IncGenerator(QStringLiteral("GEN_X"), 0), 5);
    // 5 + 10 = 15.
    EXPECT_EQ(m_->IncGenerator(QStringLiteral("GEN_X"), 10), 15);
    // The step goes past the 32-bit range: 15 + 5000000000 = 5000000015. It comes back intact on
    // the next read, so the value travels as 64 bits both ways.
    EXPECT_EQ(m_->IncGenerator(QStringLiteral("GEN_X"), 5000000000LL), 5000000015LL);
    EXPECT_EQ(m_->IncGenerator(QStringLiteral("GEN_X"), 0), 5000000015LL);
    dialogs_->Clear();
    // An unknown generator yields 0, sets LastFailed and reports an error whose text names the
    // routine.
    EXPECT_EQ(m_->IncGenerator(QStringLiteral("GEN_NADA"), 1), 0);
    EXPECT_TRUE(m_->LastFailed());
    EXPECT_TRUE(dialogs_->LastText().contains(QStringLiteral("ROTINA: \"IncGenerator\""))) << dialogs_->LastText().toStdString();

    // CurrentDate must equal the server's CURRENT_DATE and have no fraction, that is, the start of
    // that day.
    const TDateTime serverDate = m_->GetValueDate(QStringLiteral("SELECT CURRENT_DATE FROM RDB$DATABASE"));
    EXPECT_EQ(m_->CurrentDate(), serverDate);
    EXPECT_EQ(m_->CurrentDate(), std::floor(m_->CurrentDate()));
    // Subtracting the floor strips the date, so only the times of day are compared. The difference
    // in days times 86400 gives seconds, and under 5 seconds of drift from the local clock is
    // allowed.
    const TDateTime t = m_->CurrentTime();
    const TDateTime now = Now();
    EXPECT_LT(std::abs((t - std::floor(t)) - (now - std::floor(now))) * 86400.0, 5.0);
}

// EnableTriggers switches the triggers of one table, or of all tables when the name is empty, and
// on switching back restores the states saved at switch-off.
TEST_F(DBMetadataTest, EnableTriggersSwitchesOneTableAndRestoresEarlierStates)
{
    exec(QStringLiteral("CREATE TABLE VENDA (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20))"));
    exec(QStringLiteral("CREATE TABLE OUTRA (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20))"));
    // TR_V1 rewrites NOME on insert, so the stored name after an insert shows whether it is
    // active.
    exec(QStringLiteral("CREATE TRIGGER TR_V1 FOR VENDA ACTIVE BEFORE INSERT OR UPDATE POSITION 5 AS "
                        "BEGIN NEW.NOME = 'T1'; END"));
    exec(QStringLiteral("CREATE TRIGGER TR_V2 FOR VENDA ACTIVE AFTER UPDATE OR DELETE POSITION 2 AS BEGIN END"));
    // TR_V3 starts inactive; a restore must leave it inactive.
    exec(QStringLiteral("CREATE TRIGGER TR_V3 FOR VENDA INACTIVE BEFORE DELETE POSITION 0 AS BEGIN END"));
    // A trigger on another table acts as a control that a per-table switch must not touch.
    exec(QStringLiteral("CREATE TRIGGER TR_O1 FOR OUTRA ACTIVE BEFORE INSERT AS BEGIN NEW.NOME = 'O1'; END"));
    // A database-level trigger belongs to no table, and no call in this test may change its state.
    exec(QStringLiteral("CREATE TRIGGER TR_DB ACTIVE ON CONNECT AS BEGIN END"));
    const QStringList names{QStringLiteral("TR_V1"), QStringLiteral("TR_V2"), QStringLiteral("TR_V3"), QStringLiteral("TR_O1"),
                            QStringLiteral("TR_DB")};
    QStringList before;
    for (const QString& n : names) before << triggerState(n);
    // Each state is type/position/flag; below, only the flag may change, never type or position.
    EXPECT_EQ(before.mid(0, 3), (QStringList{QStringLiteral("17/5/A"), QStringLiteral("28/2/A"), QStringLiteral("5/0/I")}));

    // The lowercase name still selects VENDA, whose active triggers go inactive with type and
    // position kept, while OUTRA's and the database trigger stay as they were.
    m_->EnableTriggers(false, QStringLiteral("venda"));   // case does not matter
    EXPECT_EQ(triggerState(QStringLiteral("TR_V1")), QStringLiteral("17/5/I"));
    EXPECT_EQ(triggerState(QStringLiteral("TR_V2")), QStringLiteral("28/2/I"));
    EXPECT_EQ(triggerState(QStringLiteral("TR_V3")), QStringLiteral("5/0/I"));
    EXPECT_EQ(triggerState(QStringLiteral("TR_O1")), before[3]);
    EXPECT_EQ(triggerState(QStringLiteral("TR_DB")), before[4]);
    // With TR_V1 off, VENDA keeps the inserted 'x', while the still-active TR_O1 replaces OUTRA's
    // name with 'O1'.
    exec(QStringLiteral("INSERT INTO VENDA VALUES (1, 'x')"));
    exec(QStringLiteral("INSERT INTO OUTRA VALUES (1, 'x')"));
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT NOME FROM VENDA")), QStringLiteral("x"));
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT NOME FROM OUTRA")), QStringLiteral("O1"));

    // On again: exactly the earlier states, the trigger that was off stays off.
    m_->EnableTriggers(true, QStringLiteral("VENDA"));
    // All five states, including TR_V3's inactive one, must match the snapshot taken before any
    // switching.
    for (int i = 0; i < names.size(); ++i) EXPECT_EQ(triggerState(names[i]), before[i]) << names[i].toStdString();
    exec(QStringLiteral("INSERT INTO VENDA VALUES (2, 'x')"));
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT NOME FROM VENDA WHERE ID = 2")), QStringLiteral("T1"));

    // All tables off twice, then on once: the first record wins.
    m_->EnableTriggers(false, QString());
    // The second call finds everything already off. Had it replaced the saved states, the restore
    // below would leave every trigger off.
    m_->EnableTriggers(false, QString());
    EXPECT_EQ(triggerState(QStringLiteral("TR_O1")), QStringLiteral("1/0/I"));
    EXPECT_EQ(triggerState(QStringLiteral("TR_DB")), before[4]);
    m_->EnableTriggers(true, QString());
    for (int i = 0; i < names.size(); ++i) EXPECT_EQ(triggerState(names[i]), before[i]) << names[i].toStdString();

    // Without a record (another manager, as after a crash between the calls) every one goes on.
    m_->EnableTriggers(false, QStringLiteral("VENDA"));
    // A fresh manager holds no saved states, so its switch-on activates every VENDA trigger, even
    // TR_V3, which was created inactive.
    auto other = db_->NewManager();
    other->EnableTriggers(true, QStringLiteral("VENDA"));
    EXPECT_EQ(triggerState(QStringLiteral("TR_V1")), QStringLiteral("17/5/A"));
    EXPECT_EQ(triggerState(QStringLiteral("TR_V2")), QStringLiteral("28/2/A"));
    EXPECT_EQ(triggerState(QStringLiteral("TR_V3")), QStringLiteral("5/0/A"));
    // Falling back to switching everything on is not treated as a failure.
    EXPECT_FALSE(m_->LastFailed());
}

// A dataset opened with a key field is repositioned on the same key after reopening; a plain query
// is repositioned on the same record number.
TEST_F(DBMetadataTest, ReopenDatasetFindsTheRowByKeyOrByPosition)
{
    exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20))"));
    for (int i : {10, 20, 30, 40}) exec(QStringLiteral("INSERT INTO T VALUES (%1, 'n%1')").arg(i));

    // The field definitions describe the select's columns; the second gets the alias APELIDO to
    // match the SELECT text.
    TBVFieldDefList defs;
    for (const char* n : {"ID", "NOME"}) {
        TBVFieldDef d;
        d.FieldName = QString::fromLatin1(n);
        d.TableName = QStringLiteral("T");
        defs.Add(d);
    }
    defs[1].FieldAlias = QStringLiteral("APELIDO");
    // ID is given as the key field of table T, which lets ReopenDataset look the row up again by
    // its key value.
    auto table = m_->CreateQuery(defs, QStringLiteral("ID"), QStringLiteral("T"),
                                 QStringLiteral("SELECT T.ID, T.NOME AS APELIDO FROM T ORDER BY T.ID"));
    table->Open();
    ASSERT_TRUE(table->Locate(QStringLiteral("ID"), 30));
    // A new ID 5 sorts before 30 and moves that row from position 3 to 4; after the reopen the
    // cursor is on ID 30 at RecNo 4.
    exec(QStringLiteral("INSERT INTO T VALUES (5, 'antes')"));   // a row before it
    m_->ReopenDataset(table.get());
    EXPECT_EQ(table->FieldByName(QStringLiteral("ID")).AsInteger(), 30);
    EXPECT_EQ(table->RecNo(), 4);
    // Once the key has been deleted, the dataset falls back to its first row, now ID 5.
    exec(QStringLiteral("DELETE FROM T WHERE ID = 30"));
    m_->ReopenDataset(table.get());
    EXPECT_EQ(table->RecNo(), 1);   // the key is gone: first row
    EXPECT_EQ(table->FieldByName(QStringLiteral("ID")).AsInteger(), 5);

    // A plain query keeps the position rule.
    auto plain = m_->CreateQuery(QStringLiteral("SELECT ID FROM T ORDER BY ID"));
    plain->Open();
    // The rows are now 5, 10, 20, 40, so the fourth is 40.
    plain->SetRecNo(4);
    EXPECT_EQ(plain->Fields(0)->AsInteger(), 40);
    // After inserting ID 1 the rows are 1, 5, 10, 20, 40. Position 4 now holds 20, showing that
    // the position, not the row, was kept.
    exec(QStringLiteral("INSERT INTO T VALUES (1, 'um')"));
    m_->ReopenDataset(plain.get());
    EXPECT_EQ(plain->RecNo(), 4);
    EXPECT_EQ(plain->Fields(0)->AsInteger(), 20);
    // Deleting every ID above 5 leaves two rows; position 4 no longer exists, so the cursor goes
    // to row 1.
    exec(QStringLiteral("DELETE FROM T WHERE ID > 5"));
    m_->ReopenDataset(plain.get());
    EXPECT_EQ(plain->RecNo(), 1);
    EXPECT_FALSE(m_->LastFailed());
}

// UpdateOrInsert builds an UPDATE OR INSERT statement from the current row of a dataset,
// optionally leaving some fields out.
TEST_F(DBMetadataTest, UpdateOrInsertTextOfTheCurrentRow)
{
    exec(QStringLiteral("CREATE TABLE VENDA (VEN_UUID VARCHAR(36) NOT NULL PRIMARY KEY, VEN_NOME VARCHAR(30), "
                        "VEN_VALOR NUMERIC(15,2), VEN_QTD INTEGER)"));
    exec(QStringLiteral("INSERT INTO VENDA VALUES ('u1', 'D''Ávila', NULL, 3)"));
    // Table name and alias are lowercase in the query, but the generated text names the table
    // VENDA, not the alias.
    auto q = m_->CreateQuery(QStringLiteral("select * from venda v"));
    q->Open();
    // Values become SQL literals: text quoted with an inner quote doubled, NULL for a null field,
    // numbers bare. The text ends with a space after the closing parenthesis.
    const QString sql = m_->UpdateOrInsert(q.get());
    EXPECT_EQ(sql, QStringLiteral("UPDATE OR INSERT INTO VENDA ( VEN_UUID, VEN_NOME, VEN_VALOR, VEN_QTD ) "
                                  "VALUES ( 'u1', 'D''Ávila', NULL, 3 ) "));
    // Excluded names match regardless of case, so "ven_qtd" removes VEN_QTD from both the column
    // list and the value list.
    EXPECT_EQ(m_->UpdateOrInsert(q.get(), {QStringLiteral("VEN_VALOR"), QStringLiteral("ven_qtd")}),
              QStringLiteral("UPDATE OR INSERT INTO VENDA ( VEN_UUID, VEN_NOME, VEN_QTD ) VALUES ( 'u1', 'D''Ávila', 3 ) "));
    // The text runs: the key decides, the row is updated, not doubled.
    exec(QString(sql).replace(QStringLiteral(", 3 )"), QStringLiteral(", 7 )")));
    EXPECT_EQ(m_->GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM VENDA")), 1);
    EXPECT_EQ(m_->GetValueInteger(QStringLiteral("SELECT VEN_QTD FROM VENDA")), 7);
}

// Three text forms of a record: a name = value listing, and an escaped semicolon-terminated text
// that CloneStrToRecord writes back into a row.
TEST_F(DBMetadataTest, RecordCopyTextCarriesValuesBetweenRows)
{
    // The memory dataset is built in this order: Start, then the field definitions, then Open.
    TBVMemoryDataset mem;
    mem.Start();
    mem.AddField(QStringLiteral("A"), ftString, 50);
    mem.AddField(QStringLiteral("B"), ftInteger, 0);
    mem.AddField(QStringLiteral("C"), ftInteger, 0);
    mem.AddField(QStringLiteral("D"), ftDate, 0);
    mem.Open();
    TBVDataset& d = *mem.Dataset;
    // An open dataset with no rows yields an empty listing.
    EXPECT_EQ(m_->GetFieldValuesFromDataset(&d), QString());
    d.Append();
    // Null fields are left out of the listing, so a row of nulls gives an empty string.
    EXPECT_EQ(m_->GetFieldValuesFromDataset(&d), QString());   // every field null
    d.FieldByName(QStringLiteral("A")).SetAsString(QStringLiteral("x"));
    d.FieldByName(QStringLiteral("C")).SetAsInteger(2);
    d.Post();
    // One "name = value" per non-null field, joined by CR LF, with no separator after the last.
    EXPECT_EQ(m_->GetFieldValuesFromDataset(&d), QStringLiteral("A = x\r\nC = 2"));

    const QStringList noA{QStringLiteral("A"), QStringLiteral("D")};
    // Excluding A and D leaves B (null, written empty) and C (2). Each value is followed by ";",
    // giving ";2;".
    const QString text = m_->CloneRecordToStr(&d, noA);
    EXPECT_EQ(text, QStringLiteral(";2;"));
    d.Append();
    d.FieldByName(QStringLiteral("B")).SetAsInteger(9);
    // The empty text for B makes it null even though 9 was set, while the excluded A is not
    // touched.
    m_->CloneStrToRecord(&d, noA, text);
    EXPECT_TRUE(d.FieldByName(QStringLiteral("A")).IsNull());   // excluded: untouched
    EXPECT_TRUE(d.FieldByName(QStringLiteral("B")).IsNull());
    EXPECT_EQ(d.FieldByName(QStringLiteral("C")).AsInteger(), 2);
    d.Post();

    // Values holding ";" and "\" come back whole; dates in the regional format.
    d.Append();
    // The value mixes ";" and "\" to exercise escaping.
    d.FieldByName(QStringLiteral("A")).SetAsString(QStringLiteral("a;b\\;c\\"));
    d.FieldByName(QStringLiteral("B")).SetAsInteger(-4);
    d.FieldByName(QStringLiteral("D")).SetAsDateTime(DateFromQ(QDate(2024, 2, 29)));
    d.Post();
    const QString all = m_->CloneRecordToStr(&d, {});
    EXPECT_EQ(all, QStringLiteral("a\\;b\\\\\\;c\\\\;-4;;29/02/2024;"));
    d.Append();
    // Reading reverses the escapes, so the string comes back whole, and the empty piece leaves C
    // null.
    m_->CloneStrToRecord(&d, {}, all);
    EXPECT_EQ(d.FieldByName(QStringLiteral("A")).AsString(), QStringLiteral("a;b\\;c\\"));
    EXPECT_EQ(d.FieldByName(QStringLiteral("B")).AsInteger(), -4);
    EXPECT_TRUE(d.FieldByName(QStringLiteral("C")).IsNull());
    EXPECT_EQ(DateToQ(d.FieldByName(QStringLiteral("D")).AsDateTime()), QDate(2024, 2, 29));
    d.Cancel();

    // A short text: the fields without a ";" left get the empty text.
    d.Append();
    // Only a piece closed by ";" counts as a value. The trailing "7" has none, so B, like C and D,
    // gets the empty text and ends null.
    m_->CloneStrToRecord(&d, {}, QStringLiteral("z;7"));
    EXPECT_EQ(d.FieldByName(QStringLiteral("A")).AsString(), QStringLiteral("z"));
    EXPECT_TRUE(d.FieldByName(QStringLiteral("B")).IsNull());
    d.Cancel();
    EXPECT_FALSE(m_->LastFailed());
}
