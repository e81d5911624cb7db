// Statements, parameters and single-value getters of the database manager on an embedded
// Firebird database made by the test.
#include "firebirddbtest.h"
#include "testsupport.h"

#include "libDB.h"
#include "libtrace.h"

// Adds nothing to FirebirdDbTest; each test below builds its own table T through exec and reads it
// back through the manager m_, with dialogs_ recording the error reports.
class DBQueryTest : public FirebirdDbTest {};

TEST_F(DBQueryTest, GettersAnswerDefaultsOnNoRowNullAndFailure)
{
    // Row 1 has a NULL name and a timestamp with four fractional digits, while row 2 has a name
    // but a NULL value and time, so both the NULL and the non-NULL path of each getter are
    // reached.
    exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(50), VALOR NUMERIC(15,2), "
                        "QUANDO TIMESTAMP)"));
    exec(QStringLiteral("INSERT INTO T VALUES (1, NULL, 10.5, '2024-06-05 08:09:10.1234')"));
    exec(QStringLiteral("INSERT INTO T VALUES (2, 'Ana', NULL, NULL)"));

    // A query that finds no row answers the getter's empty default (0 for integers, an empty
    // string for text) instead of failing.
    EXPECT_EQ(m_->GetValueInteger(QStringLiteral("SELECT ID FROM T WHERE ID = 99")), 0);
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT NOME FROM T WHERE ID = 99")), QString());
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT NOME FROM T WHERE ID = 1")), QString());
    // Reading a NULL column, like finding no row, does not count as a failure.
    EXPECT_FALSE(m_->LastFailed());
    // SUM over no rows yields one row holding NULL, which GetTotalValue turns into 0.0.
    EXPECT_EQ(m_->GetTotalValue(QStringLiteral("SELECT SUM(VALOR) FROM T WHERE ID > 5")), 0.0);
    // Named parameters are passed as name/value pairs and bound to the matching :ID in the text.
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT NOME FROM T WHERE ID = :ID"), {{QStringLiteral("ID"), 2}}),
              QStringLiteral("Ana"));
    // The exact getter's ToString uses a dot and drops the trailing zero (10.50 gives "10.5"),
    // while GetValueString of the same column gives "10,5" with a comma, so the two outputs are
    // not interchangeable.
    EXPECT_EQ(m_->GetValueNumeric(QStringLiteral("SELECT VALOR FROM T WHERE ID = 1")).ToString(), QStringLiteral("10.5"));
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT VALOR FROM T WHERE ID = 1")), QStringLiteral("10,5"));

    // Time getter keeps the date, date getter keeps the time (1/10000 s kept).
    const TDateTime t = m_->GetValueTime(QStringLiteral("SELECT QUANDO FROM T WHERE ID = 1"));
    EXPECT_EQ(DateToQ(t), QDate(2024, 6, 5));
    // GetValueDate returns the same full timestamp as GetValueTime, so neither getter strips a
    // part.
    EXPECT_EQ(m_->GetValueDate(QStringLiteral("SELECT QUANDO FROM T WHERE ID = 1")), t);
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT CAST(QUANDO AS VARCHAR(30)) FROM T WHERE ID = 1")),
              QStringLiteral("2024-06-05 08:09:10.1234"));

    // A failing statement answers false, reports under "libdb" and raises nothing.
    bool ok = true;
    // A failing getter still returns its default 0; only the optional ok pointer and LastFailed
    // tell it apart from a real 0 or a missing row.
    EXPECT_EQ(m_->GetValueInteger(QStringLiteral("SELECT NADA FROM T"), {}, &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(m_->LastFailed());
    // Cleared so that the single request counted below is the one raised by ExecuteSQL and not the
    // getter failure above.
    dialogs_->Clear();
    EXPECT_FALSE(m_->ExecuteSQL(QStringLiteral("SELEC x")));
    ASSERT_EQ(dialogs_->Requests().size(), 1);
    EXPECT_TRUE(dialogs_->LastText().contains(QStringLiteral("UNIDADE: \"libdb\""))) << dialogs_->LastText().toStdString();
    EXPECT_TRUE(dialogs_->LastText().contains(QStringLiteral("ROTINA: \"ExecuteSQL\""))) << dialogs_->LastText().toStdString();
    // LastError keeps the server's own message text.
    EXPECT_TRUE(m_->LastError().contains(QStringLiteral("Token unknown"))) << m_->LastError().toStdString();
}

TEST_F(DBQueryTest, FieldListRowsAffectedAndParameters)
{
    exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(50), DOC BLOB SUB_TYPE TEXT, "
                        "IMG BLOB SUB_TYPE BINARY)"));
    for (int i = 1; i <= 3; ++i)
        exec(QStringLiteral("INSERT INTO T (ID, NOME) VALUES (:ID, :NOME)"),
             {{QStringLiteral("ID"), i}, {QStringLiteral("NOME"), i == 2 ? QVariant() : QVariant(QStringLiteral("N%1").arg(i))}});
    // ID 2 was inserted with an empty QVariant, stored as NULL, and the list skips it; every
    // value, the last included, ends with CRLF.
    EXPECT_EQ(m_->GetFieldListValues(QStringLiteral("SELECT NOME FROM T ORDER BY ID")), QStringLiteral("N1\r\nN3\r\n"));
    int rows = -1;
    // The int& overload reports affected rows: IDs 2 and 3 match ID >= 2, so rows becomes 2.
    EXPECT_TRUE(m_->ExecuteSQL(QStringLiteral("UPDATE T SET NOME = 'x' WHERE ID >= 2"), rows));
    EXPECT_EQ(rows, 2);

    // A value that a user types travels as a parameter: quotes and semicolons are plain text.
    const QString evil = QStringLiteral("x'; DELETE FROM T; --");
    exec(QStringLiteral("UPDATE T SET NOME = :N WHERE ID = 1"), {{QStringLiteral("N"), evil}});
    // The value comes back verbatim and the row count stays 3, so the DELETE inside the text never
    // ran.
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT NOME FROM T WHERE ID = 1")), evil);
    EXPECT_EQ(m_->RecordCount(QStringLiteral("T")), 3);

    // Text and binary blobs.
    const QString memo = QString(70000, QLatin1Char('a')) + QStringLiteral(" José — ação");
    QByteArray img;
    // The bytes cycle through all 256 values, zero included, so any conversion of the blob through
    // text would alter it.
    for (int i = 0; i < 100000; ++i) img.append(char(i % 256));
    exec(QStringLiteral("UPDATE T SET DOC = :DOC WHERE ID = 1"), {{QStringLiteral("DOC"), memo}});
    // Binary data goes through a dedicated call that takes the parameter name without its colon
    // and the field type ftBlob.
    EXPECT_TRUE(m_->ExecuteSQLParamImage(QStringLiteral("UPDATE T SET IMG = :PARAM_IMAGE_FIELD WHERE ID = 1"),
                                         QStringLiteral("PARAM_IMAGE_FIELD"), ftBlob, img));
    auto q = m_->CreateQuery(QStringLiteral("SELECT DOC, IMG FROM T WHERE ID = 1"));
    q->Open();
    // A text sub-type blob reads back as ftMemo and a binary one as ftBlob.
    EXPECT_EQ(q->FieldByName(QStringLiteral("DOC")).DataType(), ftMemo);
    EXPECT_EQ(q->FieldByName(QStringLiteral("DOC")).AsString(), memo);
    EXPECT_EQ(q->FieldByName(QStringLiteral("IMG")).DataType(), ftBlob);
    EXPECT_EQ(q->FieldByName(QStringLiteral("IMG")).AsBytes(), img);

    // A text longer than its column is refused, never cut.
    EXPECT_FALSE(m_->ExecuteSQL(QStringLiteral("UPDATE T SET NOME = :N WHERE ID = 1"), {{QStringLiteral("N"), QString(51, QLatin1Char('z'))}}));
    // The refused update left the earlier value in place.
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT NOME FROM T WHERE ID = 1")), evil);
}

TEST_F(DBQueryTest, GeneratorsReturningAndExactNumbers)
{
    exec(QStringLiteral("CREATE SEQUENCE GEN_T"));
    exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V NUMERIC(15,2), D DOUBLE PRECISION, "
                        "B BIGINT, Q NUMERIC(18,4))"));
    // GEN_ID with 10 advances the new sequence by 10 and returns 10; with 0 it only reads the
    // current value, so the NEXT VALUE FOR below yields 11.
    EXPECT_EQ(m_->GetValueInteger(QStringLiteral("SELECT GEN_ID(GEN_T, 10) FROM RDB$DATABASE")), 10);
    EXPECT_EQ(m_->GetValueInteger(QStringLiteral("SELECT GEN_ID(GEN_T, 0) FROM RDB$DATABASE")), 10);
    auto q = m_->CreateQuery(QStringLiteral("INSERT INTO T (ID, V, D, B, Q) VALUES (NEXT VALUE FOR GEN_T, :V, :D, :B, :Q) "
                                            "RETURNING ID, V"),
                             true,
                             {{QStringLiteral("V"), QVariant::fromValue(TBVNumeric(123456789, 2))},
                              {QStringLiteral("D"), 0.1},
                              {QStringLiteral("B"), qlonglong(9007199254740993LL)},
                              {QStringLiteral("Q"), 0.285}});
    q->Open();
    // With RETURNING, Open on the insert yields one row holding the new ID and V as stored,
    // TBVNumeric(123456789, 2) being 1234567.89.
    EXPECT_EQ(q->Fields(0)->AsInteger(), 11);
    EXPECT_EQ(q->Fields(1)->AsNumeric().ToString(), QStringLiteral("1234567.89"));
    EXPECT_EQ(m_->GetValueNumeric(QStringLiteral("SELECT V FROM T")).Value, 123456789);
    // D is DOUBLE PRECISION, so 0.1 compares equal only if it is stored and read back as a double
    // with no decimal rounding.
    EXPECT_EQ(m_->GetValueNumber(QStringLiteral("SELECT D FROM T")), 0.1);
    // 9007199254740993 is 2^53 + 1, which no double can hold, so reading it back as exact text
    // shows the BIGINT never passed through a double.
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT B FROM T")), QStringLiteral("9007199254740993"));
    // A double is rounded half away from zero at the column's decimals from its shortest text.
    EXPECT_EQ(m_->GetValueNumeric(QStringLiteral("SELECT Q FROM T")).ToString(), QStringLiteral("0.285"));
    // The double nearest 0.285 lies just below it, so rounding that binary value to 2 decimals
    // would give 0.28; starting from the shortest text "0.285" gives 0.29.
    exec(QStringLiteral("UPDATE T SET V = :V"), {{QStringLiteral("V"), 0.285}});
    EXPECT_EQ(m_->GetValueNumeric(QStringLiteral("SELECT V FROM T")).ToString(), QStringLiteral("0.29"));
    // A text parameter is rounded the same way, away from zero for negatives: -0.285 becomes
    // -0.29.
    exec(QStringLiteral("UPDATE T SET V = :V"), {{QStringLiteral("V"), QStringLiteral("-0.285")}});
    EXPECT_EQ(m_->GetValueNumeric(QStringLiteral("SELECT V FROM T")).ToString(), QStringLiteral("-0.29"));
    // The program's money value travels exactly.
    exec(QStringLiteral("UPDATE T SET Q = :Q, V = :V"),
         {{QStringLiteral("Q"), DBParam(Currency::FromRaw(123456789))}, {QStringLiteral("V"), DBParam(Currency::FromRaw(123450))}});
    // Currency raw 123456789 reads as 12345.6789 in the four-decimal Q; raw 123450 is 12.3450,
    // which the two-decimal V rounds to 12.35.
    EXPECT_EQ(m_->GetValueNumeric(QStringLiteral("SELECT Q FROM T")).ToString(), QStringLiteral("12345.6789"));
    EXPECT_EQ(m_->GetValueNumeric(QStringLiteral("SELECT V FROM T")).ToString(), QStringLiteral("12.35"));
    auto c = m_->CreateQuery(QStringLiteral("SELECT Q FROM T"));
    c->Open();
    EXPECT_EQ(c->Fields(0)->AsCurrency().Raw(), 123456789);
}

TEST_F(DBQueryTest, ScopedTransactionCommitsOrRollsBack)
{
    exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"));
    {
        // TBVTransaction on the manager's connection makes exec and m_ getters run inside it,
        // while a second manager from db_ does not see its uncommitted rows.
        TBVTransaction tr(m_->Connection);
        exec(QStringLiteral("INSERT INTO T VALUES (1)"));
        EXPECT_EQ(m_->GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM T")), 1);   // seen inside
        auto other = db_->NewManager();
        EXPECT_EQ(other->GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM T")), 0);   // not outside
    }   // no Commit: rolled back
    // Leaving the scope without Commit undid the insert.
    EXPECT_EQ(m_->GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM T")), 0);
    {
        TBVTransaction tr(m_->Connection);
        exec(QStringLiteral("INSERT INTO T VALUES (1)"));
        exec(QStringLiteral("INSERT INTO T VALUES (2)"));
        tr.Commit();
    }
    EXPECT_EQ(m_->GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM T")), 2);
    {
        TBVTransaction tr(m_->Connection);
        exec(QStringLiteral("INSERT INTO T VALUES (3)"));
        // After the duplicate key fails, the scope ends without Commit, so row 3 is undone as well
        // and the count stays 2.
        EXPECT_FALSE(m_->ExecuteSQL(QStringLiteral("INSERT INTO T VALUES (1)")));   // duplicate: the caller gives up
    }
    EXPECT_EQ(m_->GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM T")), 2);
}
