// The program's dataset over a real database: table queries with their generated statements,
// posting, events, calculated fields, lazy reading, bookmarks, locks.
#include "firebirddbtest.h"
#include "testsupport.h"

#include "libDB.h"
#include "libDBModel.h"

#include <QThread>

#include <atomic>
#include <thread>

// FirebirdDbTest supplies the manager m_, the database object db_ and the exec helper used below.
class DBDatasetTest : public FirebirdDbTest {
protected:
    // P2 has a NULL category, so the LEFT JOIN gives it an empty CAT_NOME.
    void makeProducts()
    {
        exec(QStringLiteral("CREATE TABLE CATEGORIA (CAT_UUID VARCHAR(36) NOT NULL PRIMARY KEY, CAT_NOME VARCHAR(60))"));
        exec(QStringLiteral("CREATE TABLE PRODUTO (PRO_UUID VARCHAR(36) NOT NULL PRIMARY KEY, PRO_NOME VARCHAR(100), "
                            "PRO_CATEGORIA VARCHAR(36), PRO_PRECO NUMERIC(15,2))"));
        exec(QStringLiteral("INSERT INTO CATEGORIA VALUES ('C1', 'Bebidas')"));
        exec(QStringLiteral("INSERT INTO PRODUTO VALUES ('P1', 'Água', 'C1', 2.5)"));
        exec(QStringLiteral("INSERT INTO PRODUTO VALUES ('P2', 'Café', NULL, 10)"));
    }
    // def builds one field definition, tying a column to the table its edits are written to.
    static TBVFieldDef def(const QString& name, const QString& table, int options = 0, const QString& alias = QString())
    {
        TBVFieldDef d;
        d.FieldName = name;
        d.TableName = table;
        d.Options = options;
        d.FieldAlias = alias;
        return d;
    }
};

TEST_F(DBDatasetTest, TableQueryGeneratesStatementsAndPostsEdits)
{
    makeProducts();
    TBVFieldDefList defs;
    defs.Add(def(QStringLiteral("PRO_UUID"), QStringLiteral("PRODUTO")));
    defs.Add(def(QStringLiteral("PRO_NOME"), QStringLiteral("PRODUTO")));
    defs.Add(def(QStringLiteral("CAT_NOME"), QStringLiteral("CATEGORIA")));
    const QString sql = QStringLiteral("SELECT PRO_UUID, PRO_NOME, CAT_NOME FROM PRODUTO LEFT JOIN CATEGORIA ON CAT_UUID = "
                                       "PRO_CATEGORIA ORDER BY PRO_NOME");
    // The query is built from the field list, the key field, the table to update and the select
    // text.
    auto q = m_->CreateQuery(defs, QStringLiteral("PRO_UUID"), QStringLiteral("PRODUTO"), sql);
    q->setObjectName(QStringLiteral("qrProduto"));
    TBVUpdateSQL* u = q->UpdateObject();
    // Only PRODUTO's columns enter the insert and update statements. CAT_NOME, which belongs to
    // CATEGORIA, is read but never written.
    EXPECT_EQ(u->InsertSQL, QStringLiteral("INSERT INTO PRODUTO (PRO_UUID, PRO_NOME) VALUES (:PRO_UUID, :PRO_NOME)"));
    EXPECT_EQ(u->ModifySQL,
              QStringLiteral("UPDATE PRODUTO SET PRO_UUID = :PRO_UUID, PRO_NOME = :PRO_NOME WHERE PRO_UUID = :OLD_PRO_UUID"));
    EXPECT_EQ(u->DeleteSQL, QStringLiteral("DELETE FROM PRODUTO WHERE PRO_UUID = :OLD_PRO_UUID"));
    // The refresh statement qualifies each column with its table and puts the key condition before
    // the ORDER BY, so it returns only the current row.
    EXPECT_EQ(u->RefreshSQL, QStringLiteral("SELECT PRODUTO.PRO_UUID, PRODUTO.PRO_NOME, CATEGORIA.CAT_NOME FROM PRODUTO "
                                            "LEFT JOIN CATEGORIA ON CAT_UUID = PRO_CATEGORIA WHERE PRO_UUID = :OLD_PRO_UUID"
                                            "   ORDER BY PRO_NOME"));
    EXPECT_EQ(q->SQL(), sql);

    q->Open();
    EXPECT_EQ(q->RecordCount(), 1);   // rows are read as they are needed
    q->FetchAll();
    ASSERT_EQ(q->RecordCount(), 2);
    ASSERT_TRUE(q->Locate(QStringLiteral("PRO_UUID"), QStringLiteral("P1")));
    EXPECT_EQ(q->RecNo(), 2);   // binary order of UTF-8: "Café" before "Água"
    EXPECT_EQ(q->FieldByName(QStringLiteral("PRO_NOME")).AsString(), QStringLiteral("Água"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("CAT_NOME")).AsString(), QStringLiteral("Bebidas"));

    // Edit and post, key changed too: the row is found by its old key.
    q->Edit();
    q->FieldByName(QStringLiteral("PRO_UUID")).SetAsString(QStringLiteral("P1X"));
    q->FieldByName(QStringLiteral("PRO_NOME")).SetAsString(QStringLiteral("José — ação"));
    // The update's WHERE uses :OLD_PRO_UUID, still P1, so the row is found although the key itself
    // changed to P1X.
    EXPECT_TRUE(m_->ApplyPost(q.get()));
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT PRO_NOME FROM PRODUTO WHERE PRO_UUID = 'P1X'")),
              QStringLiteral("José — ação"));
    EXPECT_EQ(m_->RecordCount(QStringLiteral("PRODUTO")), 2);

    // The refresh statement reads the joined column again.
    exec(QStringLiteral("UPDATE CATEGORIA SET CAT_NOME = 'Líquidos'"));
    q->RefreshRecord();
    EXPECT_EQ(q->FieldByName(QStringLiteral("CAT_NOME")).AsString(), QStringLiteral("Líquidos"));

    // Posting a dataset that is not being edited is refused with the dataset's name.
    dialogs_->Clear();
    // The dataset is back in browse state after the post, so ApplyPost refuses it and names it by
    // the object name set above.
    EXPECT_FALSE(m_->ApplyPost(q.get()));
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("O dataset qrProduto não está em edição!"));

    // Insert: a key that exists is refused and the stored row stays as it was.
    q->Append();
    q->FieldByName(QStringLiteral("PRO_UUID")).SetAsString(QStringLiteral("P2"));
    q->FieldByName(QStringLiteral("PRO_NOME")).SetAsString(QStringLiteral("Outro"));
    dialogs_->Clear();
    // The duplicate key is refused and its message is placed in LastError. The dataset stays in
    // insert state so the key can be changed and posted again.
    EXPECT_FALSE(m_->ApplyPost(q.get()));
    EXPECT_TRUE(m_->LastError().contains(QStringLiteral("Já existe um registro com esta chave!"))) << m_->LastError().toStdString();
    EXPECT_EQ(q->State(), dsInsert);
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT PRO_NOME FROM PRODUTO WHERE PRO_UUID = 'P2'")), QStringLiteral("Café"));
    q->FieldByName(QStringLiteral("PRO_UUID")).SetAsString(QStringLiteral("P3"));
    EXPECT_TRUE(m_->ApplyPost(q.get()));
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_EQ(m_->RecordCount(QStringLiteral("PRODUTO")), 3);

    // Delete by the old key.
    ASSERT_TRUE(q->Locate(QStringLiteral("PRO_UUID"), QStringLiteral("P2")));
    // ApplyDelete removes the current row from the table and from the dataset, leaving 2 rows in
    // the dataset.
    EXPECT_TRUE(m_->ApplyDelete(q.get()));
    EXPECT_EQ(m_->GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE PRO_UUID = 'P2'")), 0);
    EXPECT_EQ(q->RecordCount(), 2);
}

TEST_F(DBDatasetTest, ExactNumbersTextAndDatesRoundTripThroughTheDataset)
{
    exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V NUMERIC(15,2), N VARCHAR(40), D DATE, "
                        "TS TIMESTAMP, TM TIME, F DOUBLE PRECISION, B BOOLEAN, M BLOB SUB_TYPE TEXT)"));
    TBVFieldDefList defs;
    for (const char* n : {"ID", "V", "N", "D", "TS", "TM", "F", "B", "M"}) defs.Add(def(QString::fromLatin1(n), QStringLiteral("T")));
    auto q = m_->CreateQuery(defs, QStringLiteral("ID"), QStringLiteral("T"), QStringLiteral("SELECT * FROM T"));
    q->Open();
    // NUMERIC(15,2) maps to ftBCD with scale 2.
    EXPECT_EQ(q->FieldByName(QStringLiteral("V")).DataType(), ftBCD);
    EXPECT_EQ(q->FieldByName(QStringLiteral("V")).Scale(), 2);
    q->Append();
    q->FieldByName(QStringLiteral("ID")).SetAsInteger(1);
    q->FieldByName(QStringLiteral("V")).SetAsString(QStringLiteral("1234567,89"));
    q->FieldByName(QStringLiteral("N")).SetAsString(QStringLiteral("José — ação"));
    q->FieldByName(QStringLiteral("D")).SetAsString(QStringLiteral("05/06/2024"));
    q->FieldByName(QStringLiteral("TS")).SetValue(QDateTime(QDate(2024, 6, 5), QTime(8, 9, 10, 7)));
    q->FieldByName(QStringLiteral("TM")).SetAsString(QStringLiteral("13:05:09"));
    q->FieldByName(QStringLiteral("F")).SetAsFloat(0.1);
    q->FieldByName(QStringLiteral("B")).SetAsBoolean(true);
    q->FieldByName(QStringLiteral("M")).SetAsString(QStringLiteral("linha 1\r\nlinha 2"));
    // A plain Post on this query writes to the table, as the read right after shows.
    q->Post();
    EXPECT_EQ(m_->GetValueNumeric(QStringLiteral("SELECT V FROM T")).Value, 123456789);
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT CAST(TS AS VARCHAR(30)) FROM T")),
              QStringLiteral("2024-06-05 08:09:10.0070"));

    // Closing and reopening reads every value back from the server instead of from the dataset's
    // buffer.
    q->Close();
    q->Open();
    EXPECT_EQ(q->FieldByName(QStringLiteral("V")).AsNumeric().Value, 123456789);
    EXPECT_EQ(q->FieldByName(QStringLiteral("V")).AsString(), QStringLiteral("1234567,89"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("José — ação"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("D")).AsString(), QStringLiteral("05/06/2024"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("TM")).AsString(), QStringLiteral("13:05:09"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("F")).AsFloat(), 0.1);
    EXPECT_TRUE(q->FieldByName(QStringLiteral("B")).AsBoolean());
    EXPECT_EQ(q->FieldByName(QStringLiteral("M")).AsString(), QStringLiteral("linha 1\r\nlinha 2"));

    // A timestamp stored to 1/10000 s is written back unchanged by an edit of another column.
    exec(QStringLiteral("UPDATE T SET TS = '2024-06-05 08:09:10.1234'"));
    q->RefreshRecord();
    q->Edit();
    q->FieldByName(QStringLiteral("N")).SetAsString(QStringLiteral("x"));
    q->Post();
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT CAST(TS AS VARCHAR(30)) FROM T")),
              QStringLiteral("2024-06-05 08:09:10.1234"));

    // Bad typed text is refused with a message and changes nothing.
    q->Edit();
    // Each bad text throws EBVError: "12a" is no number and 31 February is no date. The field
    // keeps its value, 123456789.
    EXPECT_THROW(q->FieldByName(QStringLiteral("V")).SetAsString(QStringLiteral("12a")), EBVError);
    EXPECT_THROW(q->FieldByName(QStringLiteral("D")).SetAsString(QStringLiteral("31/02/2024")), EBVError);
    EXPECT_EQ(q->FieldByName(QStringLiteral("V")).AsNumeric().Value, 123456789);
    q->Cancel();
}

TEST_F(DBDatasetTest, KeysAreWholeNamesAndConditionsAreParenthesised)
{
    exec(QStringLiteral("CREATE TABLE ABC (ABC_ID INTEGER NOT NULL PRIMARY KEY, ABC_IDEXTERNO INTEGER, ABC_EMP INTEGER)"));
    exec(QStringLiteral("INSERT INTO ABC VALUES (1, 10, 1)"));
    exec(QStringLiteral("INSERT INTO ABC VALUES (2, 20, 2)"));
    TBVFieldDefList defs;
    defs.Add(def(QStringLiteral("ABC_ID"), QStringLiteral("ABC")));
    defs.Add(def(QStringLiteral("ABC_IDEXTERNO"), QStringLiteral("ABC")));
    defs.Add(def(QStringLiteral("ABC_EMP"), QStringLiteral("ABC")));
    // The key ABC_IDEXTERNO starts with ABC_ID. The delete must match the whole name and use
    // :OLD_ABC_IDEXTERNO.
    auto q = m_->CreateQuery(defs, QStringLiteral("ABC_IDEXTERNO"), QStringLiteral("ABC"),
                             QStringLiteral("SELECT * FROM ABC WHERE ABC_EMP = 1 OR ABC_EMP = 2"));
    EXPECT_EQ(q->UpdateObject()->DeleteSQL, QStringLiteral("DELETE FROM ABC WHERE ABC_IDEXTERNO = :OLD_ABC_IDEXTERNO"));
    // The OR is put in parentheses. Otherwise "ABC_EMP = 1 OR ABC_EMP = 2 AND key" would bind the
    // key only to the second term and match every row of company 1.
    EXPECT_TRUE(q->UpdateObject()->RefreshSQL.contains(
        QStringLiteral("WHERE (ABC_EMP = 1 OR ABC_EMP = 2) AND ABC_IDEXTERNO = :OLD_ABC_IDEXTERNO")))
        << q->UpdateObject()->RefreshSQL.toStdString();

    // A key list separated by semicolons becomes one condition per column, joined with AND.
    auto q2 = m_->CreateQuery(defs, QStringLiteral("ABC_ID;ABC_EMP"), QStringLiteral("ABC"), QStringLiteral("SELECT * FROM ABC"));
    EXPECT_EQ(q2->UpdateObject()->DeleteSQL,
              QStringLiteral("DELETE FROM ABC WHERE ABC_ID = :OLD_ABC_ID AND ABC_EMP = :OLD_ABC_EMP"));

    // A refresh reads the current row only, never another one through the OR.
    q->Open();
    ASSERT_TRUE(q->Locate(QStringLiteral("ABC_ID"), 2));
    exec(QStringLiteral("UPDATE ABC SET ABC_EMP = 2 WHERE ABC_ID = 1"));
    // The cursor is on ID 2. After row 1 is changed to company 2 as well, the refresh still
    // returns ID 2.
    q->RefreshRecord();
    EXPECT_EQ(q->FieldByName(QStringLiteral("ABC_ID")).AsInteger(), 2);

    // The added condition of a text with a top-level OR binds to the whole old condition.
    EXPECT_EQ(m_->AddConditionToSQL(QStringLiteral("SELECT * FROM ABC WHERE ABC_EMP = 1 OR ABC_EMP = 2"),
                                    QStringLiteral("ABC_ID = 1")),
              QStringLiteral("SELECT *\r\nFROM ABC\r\nWHERE (ABC_EMP = 1 OR ABC_EMP = 2) AND (ABC_ID = 1)\r\n"));
    // Without the parentheses, "ABC_EMP = 1 OR (ABC_EMP = 2 AND ABC_ID = 99)" would count row 1
    // and give 1; with them the count is 0.
    EXPECT_EQ(m_->GetValueInteger(m_->AddConditionToSQL(QStringLiteral("SELECT COUNT(*) FROM ABC WHERE ABC_EMP = 1 OR ABC_EMP = 2"),
                                                        QStringLiteral("ABC_ID = 99"))),
              0);
}

TEST_F(DBDatasetTest, EventsCalculatedFieldsAndNavigation)
{
    exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, QTD INTEGER, PRECO NUMERIC(15,2))"));
    // 500 rows: QTD is i % 7 and PRECO is 1.5, so row 1 has QTD 1 and row 2 has QTD 2.
    for (int i = 1; i <= 500; ++i)
        exec(QStringLiteral("INSERT INTO T VALUES (:I, :Q, :P)"), {{QStringLiteral("I"), i}, {QStringLiteral("Q"), i % 7}, {QStringLiteral("P"), 1.5}});
    TBVFieldDefList defs;
    for (const char* n : {"ID", "QTD", "PRECO"}) defs.Add(def(QString::fromLatin1(n), QStringLiteral("T")));
    auto q = m_->CreateQuery(defs, QStringLiteral("ID"), QStringLiteral("T"), QStringLiteral("SELECT ID, QTD, PRECO FROM T ORDER BY ID"));
    // TOTAL becomes the fourth field, after ID, QTD and PRECO.
    m_->AddCalcFieldFloat(q.get(), QStringLiteral("TOTAL"));
    QStringList log;
    // Each handler only appends its event's name to log, so the list records the order in which
    // the dataset fires them.
    auto on = [&](const char* name) { return [&log, name](TBVDataset&) { log << QString::fromLatin1(name); }; };
    q->BeforeOpen = on("BeforeOpen");
    q->AfterOpen = on("AfterOpen");
    q->BeforeInsert = on("BeforeInsert");
    q->AfterInsert = on("AfterInsert");
    q->BeforeEdit = on("BeforeEdit");
    q->AfterEdit = on("AfterEdit");
    q->BeforePost = on("BeforePost");
    q->AfterPost = on("AfterPost");
    q->BeforeCancel = on("BeforeCancel");
    q->AfterCancel = on("AfterCancel");
    q->BeforeDelete = on("BeforeDelete");
    q->AfterDelete = on("AfterDelete");
    q->BeforeScroll = on("BeforeScroll");
    q->AfterScroll = on("AfterScroll");
    q->OnNewRecord = on("OnNewRecord");
    q->OnCalcFields = [](TBVDataset& d) {
        d.FieldByName(QStringLiteral("TOTAL")).SetAsFloat(d.FieldByName(QStringLiteral("QTD")).AsFloat() *
                                                          d.FieldByName(QStringLiteral("PRECO")).AsFloat());
    };
    q->Open();
    // Opening fires BeforeOpen, then AfterOpen, then AfterScroll for the first row.
    EXPECT_EQ(log, QStringList({QStringLiteral("BeforeOpen"), QStringLiteral("AfterOpen"), QStringLiteral("AfterScroll")}));
    // Rows are read on demand.
    EXPECT_LT(q->RecordCount(), 500);
    // Row 1 gives 1 × 1.5 = 1.5, and row 2 gives 2 × 1.5 = 3.0.
    EXPECT_EQ(q->FieldByName(QStringLiteral("TOTAL")).AsFloat(), 1.5);
    q->Next();
    EXPECT_EQ(q->FieldByName(QStringLiteral("TOTAL")).AsFloat(), 3.0);

    log.clear();
    q->Edit();
    q->FieldByName(QStringLiteral("QTD")).SetAsInteger(10);
    // 10 × 1.5 = 15.0: the calculated field follows the edited QTD before the post.
    EXPECT_EQ(q->FieldByName(QStringLiteral("TOTAL")).AsFloat(), 15.0);   // recalculated while editing
    q->Post();
    q->Edit();
    q->Cancel();
    q->Insert();
    q->Cancel();
    q->Delete();
    // Insert fires BeforeInsert, BeforeScroll, OnNewRecord, AfterInsert and AfterScroll. Delete
    // fires BeforeDelete, BeforeScroll, AfterDelete and AfterScroll. Delete acts on row 2, where
    // the cursor stayed after Next.
    EXPECT_EQ(log, QStringList({QStringLiteral("BeforeEdit"), QStringLiteral("AfterEdit"), QStringLiteral("BeforePost"),
                                QStringLiteral("AfterPost"), QStringLiteral("BeforeEdit"), QStringLiteral("AfterEdit"),
                                QStringLiteral("BeforeCancel"), QStringLiteral("AfterCancel"), QStringLiteral("BeforeInsert"),
                                QStringLiteral("BeforeScroll"), QStringLiteral("OnNewRecord"), QStringLiteral("AfterInsert"),
                                QStringLiteral("AfterScroll"), QStringLiteral("BeforeCancel"), QStringLiteral("AfterCancel"),
                                QStringLiteral("BeforeDelete"), QStringLiteral("BeforeScroll"), QStringLiteral("AfterDelete"),
                                QStringLiteral("AfterScroll")}));
    EXPECT_EQ(m_->GetValueInteger(QStringLiteral("SELECT QTD FROM T WHERE ID = 2"), {}), 0);   // deleted row
    EXPECT_EQ(m_->RecordCount(QStringLiteral("T")), 499);

    // A BeforePost abort leaves the row being edited and posts nothing.
    q->BeforePost = [](TBVDataset&) { Abort(); };
    q->Edit();
    q->FieldByName(QStringLiteral("QTD")).SetAsInteger(99);
    EXPECT_THROW(q->Post(), EAbort);
    EXPECT_EQ(q->State(), dsEdit);
    q->Cancel();
    q->BeforePost = nullptr;

    // Bookmarks are positions; Last reads every row.
    q->SetRecNo(5);
    const TBookmark b = q->GetBookmark();
    const int id = q->FieldByName(QStringLiteral("ID")).AsInteger();
    // Last fetches every remaining row, so the count reaches 499 and the last ID is 500.
    q->Last();
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->RecordCount(), 499);
    EXPECT_EQ(q->FieldByName(QStringLiteral("ID")).AsInteger(), 500);
    q->GotoBookmark(b);
    EXPECT_EQ(q->FieldByName(QStringLiteral("ID")).AsInteger(), id);
    EXPECT_FALSE(q->BookmarkValid(1000));

    // Controls: while disabled, no notifications reach a grid model; enabling resets it.
    TBVDatasetModel model(q.get());
    EXPECT_EQ(model.rowCount(), 499);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("TOTAL"));
    // The model shows PRECO with a decimal comma, 1.5 as "1,5".
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("1,5"));
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    // While controls are disabled, First and Next send the model no notifications. EnableControls
    // then resets it exactly once.
    q->DisableControls();
    q->First();
    q->Next();
    EXPECT_EQ(resets, 0);
    q->EnableControls();
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(q->ControlsDisabled());
}

TEST_F(DBDatasetTest, SqlTextOperationsOnTheServer)
{
    exec(QStringLiteral("CREATE TABLE T (COD VARCHAR(10), GRUPO INTEGER)"));
    for (const char* c : {"000123", "45", "A1"}) exec(QStringLiteral("INSERT INTO T VALUES (:C, 1)"), {{QStringLiteral("C"), QString::fromLatin1(c)}});
    exec(QStringLiteral("INSERT INTO T VALUES ('7', 2)"));
    // "000123" counts as the number 123 and gives 124. On the empty table below, the result is 1.
    EXPECT_EQ(m_->AutoIncrementField(QStringLiteral("COD"), QStringLiteral("T"), 0), 124);
    EXPECT_EQ(m_->AutoIncrementField(QStringLiteral("COD"), QStringLiteral("T"), 2), 46);
    exec(QStringLiteral("DELETE FROM T"));
    EXPECT_EQ(m_->AutoIncrementField(QStringLiteral("COD"), QStringLiteral("T"), 6), 1);
    for (int i = 0; i < 5; ++i) exec(QStringLiteral("INSERT INTO T VALUES (:C, :G)"), {{QStringLiteral("C"), QString::number(i)}, {QStringLiteral("G"), i % 2}});

    auto q = m_->CreateQuery(QStringLiteral("SELECT COD FROM T ORDER BY COD"));
    q->Open();
    // The count is 5 whether or not a field name is given.
    EXPECT_EQ(m_->RecordCountFromDataset(q.get(), QString()), 5);
    EXPECT_EQ(m_->RecordCountFromDataset(q.get(), QStringLiteral("COD")), 5);
    auto g = m_->CreateQuery(QStringLiteral("SELECT GRUPO, COUNT(*) FROM T GROUP BY GRUPO ORDER BY GRUPO"));
    g->Open();
    g->Next();
    // The grouped query has two groups. Counting leaves the cursor where Next put it, on record 2.
    EXPECT_EQ(m_->RecordCountFromDataset(g.get(), QString()), 2);
    EXPECT_EQ(g->RecNo(), 2);
    auto closed = m_->CreateQuery(QStringLiteral("SELECT COD FROM T"));
    // A query that was never opened counts 0.
    EXPECT_EQ(m_->RecordCountFromDataset(closed.get(), QString()), 0);

    // SetSQLToDataset keeps a closed query closed and reopens an open one.
    m_->SetSQLToDataset(closed.get(), QStringLiteral("SELECT COD FROM T WHERE COD = '1'"));
    EXPECT_FALSE(closed->Active());
    m_->SetSQLToDataset(q.get(), QStringLiteral("SELECT COD FROM T WHERE COD > '2'"));
    EXPECT_TRUE(q->Active());
    q->Last();
    EXPECT_EQ(q->RecordCount(), 2);
    // The text comes back with a trailing CR LF added.
    EXPECT_EQ(m_->GetSQLFromDataset(q.get()), QStringLiteral("SELECT COD FROM T WHERE COD > '2'\r\n"));
}

TEST_F(DBDatasetTest, SettingsAppliedTwiceWaitOnALockedRow)
{
    exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)"));
    exec(QStringLiteral("INSERT INTO T VALUES (1, 0)"));
    auto other = db_->NewManager();
    // The settings are applied twice, but the wait flag appears only once in the connection's
    // properties.
    other->ApplyConfigFirebird();
    other->ApplyConfigFirebird();
    EXPECT_EQ(other->Connection->Properties.count(QStringLiteral("isc_tpb_wait")), 1);
    other->Connection->Connect();

    // The transaction on m_'s connection keeps the UPDATE below uncommitted, so row 1 stays
    // locked.
    TBVTransaction lock(m_->Connection);
    exec(QStringLiteral("UPDATE T SET V = 1 WHERE ID = 1"));
    std::atomic<bool> done{false};
    std::atomic<bool> ok{false};
    std::thread t([&] {
        ok = other->ExecuteSQL(QStringLiteral("UPDATE T SET V = V + 10 WHERE ID = 1"));
        done = true;
    });
    // After 400 ms the other connection's update has not returned. With isc_tpb_wait it waits on
    // the lock instead of failing.
    QThread::msleep(400);
    EXPECT_FALSE(done.load());   // waiting on the lock, not failing
    // The commit releases the lock. The waiting update then adds 10 to the committed 1, giving 11.
    lock.Commit();
    t.join();
    EXPECT_TRUE(ok.load()) << other->LastError().toStdString();
    EXPECT_EQ(m_->GetValueInteger(QStringLiteral("SELECT V FROM T")), 11);
}
