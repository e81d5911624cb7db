// The MySQL/MariaDB driver (web-site databases) on a private MariaDB server started by the test.
#include "firebirdtestdb.h"
#include "testsupport.h"

#include "libDB.h"

// Suite fixture that starts one MariaDB server for all its tests. If the start fails, the error
// text is kept and server_ is left null, so each test fails with that message instead of setup
// aborting.
class DBMySQLTest : public MercatorTest {
protected:
    // Runs once before the suite's first test, so all tests share the same server and port.
    static void SetUpTestSuite()
    {
        server_ = new MariaDBTestServer();
        if (!server_->Start()) {
            error_ = server_->Error();
            delete server_;
            server_ = nullptr;
        }
    }
    // Runs once after the last test; deleting a null server_ is harmless.
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    static MariaDBTestServer* server_;
    static QString error_;
};
MariaDBTestServer* DBMySQLTest::server_ = nullptr;
QString DBMySQLTest::error_;

TEST_F(DBMySQLTest, SiteDatabaseQueriesAndDataset)
{
    // Stops this test with the start-up error when no server is running.
    ASSERT_TRUE(server_) << error_.toStdString();
    TBVDBManager m;
    m.Protocol = QStringLiteral("mysql");
    m.HostName = QStringLiteral("127.0.0.1");
    m.Port = server_->Port();
    m.User = QStringLiteral("root");
    m.Password.clear();
    m.Database = QStringLiteral("site");
    // ApplyConfigMySQL prepares the connection from the manager's fields without connecting, as
    // the next check shows.
    m.ApplyConfigMySQL();
    EXPECT_FALSE(m.Connection->Connected());
    EXPECT_TRUE(m.IsMySql());
    // CreateDatabase creates the site database and leaves the connection open.
    m.Connection->CreateDatabase();
    ASSERT_TRUE(m.Connection->Connected());

    ASSERT_TRUE(m.ExecuteSQL(QStringLiteral("CREATE TABLE produto (id VARCHAR(36) NOT NULL PRIMARY KEY, nome VARCHAR(100), "
                                            "preco DECIMAL(15,2), criado DATETIME, ativo INTEGER)")))
        << m.LastError().toStdString();
    // The program's quoting holds: a backslash is an ordinary character.
    ASSERT_TRUE(m.ExecuteSQL(QStringLiteral("INSERT INTO produto VALUES ('P1', 'C:\\pasta\\''x', 1234567.89, '2024-06-05 08:09:10', 1)")))
        << m.LastError().toStdString();
    // In the literal, each backslash stays an ordinary character and '' is one quote, so the
    // stored name reads back with both backslashes.
    EXPECT_EQ(m.GetValueString(QStringLiteral("SELECT nome FROM produto WHERE id = 'P1'")), QStringLiteral("C:\\pasta\\'x"));
    // Value holds the scaled integer: 1234567.89 at two decimals is 123456789.
    EXPECT_EQ(m.GetValueNumeric(QStringLiteral("SELECT preco FROM produto")).Value, 123456789);
    EXPECT_EQ(DateTimeToQ(m.GetValueDatetime(QStringLiteral("SELECT criado FROM produto"))),
              QDateTime(QDate(2024, 6, 5), QTime(8, 9, 10)));
    // The same text bound as a parameter matches the stored row exactly once.
    EXPECT_EQ(m.GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM produto WHERE nome = :N"), {{QStringLiteral("N"), QStringLiteral("C:\\pasta\\'x")}}), 1);

    TBVFieldDefList defs;
    for (const char* n : {"id", "nome", "preco", "criado", "ativo"}) {
        TBVFieldDef d;
        d.FieldName = QString::fromLatin1(n);
        d.TableName = QStringLiteral("produto");
        defs.Add(d);
    }
    // With field definitions, a key and a table, the query gets generated update statements; its
    // insert text is checked to begin with INSERT INTO.
    auto q = m.CreateQuery(defs, QStringLiteral("id"), QStringLiteral("produto"), QStringLiteral("SELECT * FROM produto"));
    EXPECT_TRUE(q->UpdateObject()->InsertSQL.startsWith(QStringLiteral("INSERT INTO ")));
    q->Open();
    ASSERT_EQ(q->RecordCount(), 1);
    q->Edit();
    q->FieldByName(QStringLiteral("nome")).SetAsString(QStringLiteral("José — ação"));
    // The price is set as text with a comma decimal and reads back from the server as 10.5.
    q->FieldByName(QStringLiteral("preco")).SetAsString(QStringLiteral("10,5"));
    q->FieldByName(QStringLiteral("criado")).SetValue(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)));
    EXPECT_TRUE(m.ApplyPost(q.get())) << m.LastError().toStdString();
    EXPECT_EQ(m.GetValueString(QStringLiteral("SELECT nome FROM produto")), QStringLiteral("José — ação"));
    EXPECT_EQ(m.GetValueNumeric(QStringLiteral("SELECT preco FROM produto")).ToString(), QStringLiteral("10.5"));
    EXPECT_EQ(m.GetValueString(QStringLiteral("SELECT CAST(criado AS CHAR) FROM produto")), QStringLiteral("2024-12-31 23:59:58"));
    q->Append();
    q->FieldByName(QStringLiteral("id")).SetAsString(QStringLiteral("P1"));
    // Appending a second row with the existing key P1 makes ApplyPost fail, and the error text
    // carries the duplicate-key message.
    EXPECT_FALSE(m.ApplyPost(q.get()));
    EXPECT_TRUE(m.LastError().contains(QStringLiteral("Já existe um registro com esta chave!"))) << m.LastError().toStdString();
    q->Cancel();

    // All-or-nothing on the site database as well.
    {
        // The transaction ends at the closing brace without a commit, and the count afterwards
        // shows the delete was undone.
        TBVTransaction tr(m.Connection);
        EXPECT_TRUE(m.ExecuteSQL(QStringLiteral("DELETE FROM produto")));
    }
    // The row inserted at the start is still there.
    EXPECT_EQ(m.RecordCount(QStringLiteral("produto")), 1);
    m.Connection->Disconnect();
}
