// Database unit parts that need no server: SQL text, literals, exact numbers, parameters, field
// tests and formats, memory datasets, connection settings and the connection dialog.
#include "testsupport.h"

#include "libDB.h"
#include "libDBModel.h"
#include "libApplication.h"
#include "libfirebird.h"
#include "libformat.h"
#include "libinifile.h"
#include "libcrypt.h"

// A manager built afresh for each test; ConnectionSettingsFile relies on its defaults being
// checked before any settings file is read.
class DBTextTest : public MercatorTest {
protected:
    TBVDBManager m_;
};

TEST_F(DBTextTest, ExtractSQLSplitsClausesKeepingCase)
{
    // ExtractSQL splits the text at top-level clause keywords and keeps each clause with its
    // keyword and original case; clauses absent from the text stay empty.
    auto s = m_.ExtractSQL(QStringLiteral("select a from t where b = 1 order by a"));
    EXPECT_EQ(s->SelectClause, QStringLiteral("select a"));
    EXPECT_EQ(s->FromClause, QStringLiteral("from t"));
    EXPECT_EQ(s->WhereClause, QStringLiteral("where b = 1"));
    EXPECT_EQ(s->OrderByClause, QStringLiteral("order by a"));
    EXPECT_TRUE(s->GroupByClause.isEmpty());
    EXPECT_TRUE(s->HavingClause.isEmpty());

    // CR LF becomes a blank; a lone LF before FROM is no keyword boundary.
    s = m_.ExtractSQL(QStringLiteral("SELECT A\r\nFROM T"));
    EXPECT_EQ(s->FromClause, QStringLiteral("FROM T"));
    s = m_.ExtractSQL(QStringLiteral("SELECT A\nFROM T"));
    // Both clauses come back empty, not only FROM.
    EXPECT_TRUE(s->SelectClause.isEmpty());
    EXPECT_TRUE(s->FromClause.isEmpty());

    s = m_.ExtractSQL(QStringLiteral("SELECT G, SUM(V) FROM T WHERE X = 1 GROUP BY G HAVING SUM(V) > 0 ORDER BY G"));
    EXPECT_EQ(s->GroupByClause, QStringLiteral("GROUP BY G"));
    EXPECT_EQ(s->HavingClause, QStringLiteral("HAVING SUM(V) > 0"));
    // CombineSQL joins the non-empty clauses in fixed order and ends each with CR LF, so
    // extracting and then combining changes only the separators.
    EXPECT_EQ(m_.CombineSQL(*s), QStringLiteral("SELECT G, SUM(V)\r\nFROM T\r\nWHERE X = 1\r\nGROUP BY G\r\nHAVING SUM(V) > 0\r\n"
                                                "ORDER BY G\r\n"));
    // Clauses left empty in a hand-built structure are left out of the combined text.
    TBVSelectSQL two;
    two.SelectClause = QStringLiteral("SELECT 1");
    two.FromClause = QStringLiteral("FROM RDB$DATABASE");
    EXPECT_EQ(m_.CombineSQL(two), QStringLiteral("SELECT 1\r\nFROM RDB$DATABASE\r\n"));

    // Quoted texts and parenthesised sub-selects are skipped.
    s = m_.ExtractSQL(QStringLiteral("SELECT A, (SELECT MAX(B) FROM U WHERE U.K = T.K) AS M FROM T "
                                     "JOIN (SELECT K FROM V WHERE W = 2) X ON X.K = T.K WHERE N = ' WHERE ' ORDER BY A"));
    EXPECT_EQ(s->SelectClause, QStringLiteral("SELECT A, (SELECT MAX(B) FROM U WHERE U.K = T.K) AS M"));
    EXPECT_EQ(s->FromClause, QStringLiteral("FROM T JOIN (SELECT K FROM V WHERE W = 2) X ON X.K = T.K"));
    // The WHERE inside the quoted literal does not end the clause.
    EXPECT_EQ(s->WhereClause, QStringLiteral("WHERE N = ' WHERE '"));
    EXPECT_EQ(s->OrderByClause, QStringLiteral("ORDER BY A"));
}

TEST_F(DBTextTest, AddConditionToSQL)
{
    // With no WHERE, the condition becomes a new WHERE clause placed before ORDER BY, and the
    // statement is rebuilt in the combined CR LF form.
    EXPECT_EQ(m_.AddConditionToSQL(QStringLiteral("SELECT A FROM T ORDER BY A"), QStringLiteral("B = 1")),
              QStringLiteral("SELECT A\r\nFROM T\r\nWHERE B = 1\r\nORDER BY A\r\n"));
    // An existing condition is wrapped in parentheses before ANDing, so its OR cannot take in the
    // new term.
    EXPECT_EQ(m_.AddConditionToSQL(QStringLiteral("SELECT A FROM T WHERE X = 1 OR Y = 2"), QStringLiteral("B = 1")),
              QStringLiteral("SELECT A\r\nFROM T\r\nWHERE (X = 1 OR Y = 2) AND (B = 1)\r\n"));
    // A text holding only a WHERE clause comes back as that one clause, without a trailing CR LF.
    // Leading blanks are dropped and the keyword is upper-cased.
    EXPECT_EQ(m_.AddConditionToSQL(QStringLiteral("  where X = 1 OR Y = 2"), QStringLiteral("B = 1")),
              QStringLiteral("WHERE (X = 1 OR Y = 2) AND (B = 1)"));
}

TEST_F(DBTextTest, FloatTextExactNumbersAndParameters)
{
    // DBFloatText writes the shortest text that reads back as the same double. It uses a point,
    // drops trailing zeros and switches to an E exponent at the extremes: 0.0001 stays plain while
    // 0.00001 becomes 1E-5, and 1e15 uses E while 123456789012345 does not.
    const struct {
        double v;
        const char* text;
    } cases[] = {{1234.5, "1234.5"}, {0.1, "0.1"}, {0.00001, "1E-5"}, {0.0001, "0.0001"}, {10, "10"},
                 {-2.5, "-2.5"},     {1.5e20, "1.5E20"}, {123456789012345.0, "123456789012345"}, {1e15, "1E15"},
                 {0.30000000000000004, "0.30000000000000004"}};
    for (const auto& c : cases) {
        EXPECT_EQ(DBFloatText(c.v), QString::fromLatin1(c.text));
        // Round trip: the text must parse back to exactly the same double.
        EXPECT_EQ(DBFloatText(c.v).toDouble(), c.v);
    }
    // TBVNumeric holds an integer Value scaled by ten to the power of the scale. For example, 1000
    // at scale 2 is 10.00, printed as 10 with its trailing zeros dropped.
    EXPECT_EQ(TBVNumeric(1000, 2).ToString(), QStringLiteral("10"));
    EXPECT_EQ(TBVNumeric(-5, 1).ToString(), QStringLiteral("-0.5"));
    EXPECT_EQ(TBVNumeric(123456789, 2).ToString(QLatin1Char(',')), QStringLiteral("1234567,89"));
    // FromDouble rounds half away from zero: 0.285 at scale 2 gives 29 and -0.285 gives -29,
    // though the nearest double to 0.285 lies just below it.
    EXPECT_EQ(TBVNumeric::FromDouble(0.285, 2).Value, 29);
    EXPECT_EQ(TBVNumeric::FromDouble(-0.285, 2).Value, -29);
    EXPECT_EQ(TBVNumeric::FromDouble(1234567.89, 2).Value, 123456789);
    TBVNumeric n;
    // The separators are given decimal first, then thousands, so '1.234,56' at scale 2 becomes
    // 123456.
    EXPECT_TRUE(TBVNumeric::TryParse(QStringLiteral("1.234,56"), 2, n, QLatin1Char(','), QLatin1Char('.')));
    EXPECT_EQ(n.Value, 123456);
    EXPECT_FALSE(TBVNumeric::TryParse(QStringLiteral("12a"), 2, n));
    // Twenty digits exceed the 64-bit range, so parsing fails instead of wrapping.
    EXPECT_FALSE(TBVNumeric::TryParse(QStringLiteral("99999999999999999999"), 2, n));
    // Moving the largest qint64 two more decimal places would overflow, and this raises EBVError.
    EXPECT_THROW(TBVNumeric(std::numeric_limits<qint64>::max(), 0).Rescaled(2), EBVError);

    QStringList names;
    // Each :NAME outside quotes and outside -- comments becomes ?, and the names are collected
    // upper-cased in order. A null name test accepts every name.
    const QString sql = DBParseParams(QStringLiteral("UPDATE T SET A = :A, B = ':B', C = :C -- :D\nWHERE X = :old_x"),
                                      nullptr, names);
    EXPECT_EQ(sql, QStringLiteral("UPDATE T SET A = ?, B = ':B', C = ? -- :D\nWHERE X = ?"));
    EXPECT_EQ(names, QStringList({QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("OLD_X")}));
    // Only the names the caller gives become parameters: a procedure body's variables stay.
    EXPECT_EQ(DBParseParams(QStringLiteral("EXECUTE BLOCK AS DECLARE V INT; BEGIN V = :V; END"),
                            [](const QString& n) { return n == QLatin1String("X"); }, names),
              QStringLiteral("EXECUTE BLOCK AS DECLARE V INT; BEGIN V = :V; END"));
}

TEST_F(DBTextTest, FieldToSqlLiteralsAndFieldTests)
{
    // A memory table with one field of each type that FieldToSql and the field tests handle; the
    // third AddField argument is the size.
    TBVMemoryDataset mem;
    mem.Start();
    mem.AddField(QStringLiteral("S"), ftString, 50);
    mem.AddField(QStringLiteral("F"), ftFloat, 0);
    mem.AddField(QStringLiteral("C"), ftCurrency, 0);
    mem.AddField(QStringLiteral("N"), ftBCD, 2);
    mem.AddField(QStringLiteral("D"), ftDate, 0);
    mem.AddField(QStringLiteral("T"), ftTime, 0);
    mem.AddField(QStringLiteral("TS"), ftDateTime, 0);
    mem.AddField(QStringLiteral("B"), ftBlob, 0);
    mem.AddField(QStringLiteral("I"), ftInteger, 0);
    mem.AddField(QStringLiteral("L"), ftLargeint, 0);
    mem.AddField(QStringLiteral("M"), ftMemo, 0);
    mem.AddField(QStringLiteral("W"), ftWord, 0);
    mem.AddField(QStringLiteral("A"), ftAutoInc, 0);
    mem.AddField(QStringLiteral("G"), ftGraphic, 0);
    mem.Open();
    TBVDataset& d = *mem.Dataset;
    auto f = [&](const char* n) { return &d.FieldByName(QString::fromLatin1(n)); };
    d.Append();
    // A freshly appended string field is null and gives NULL; once set to an empty string it gives
    // a quoted empty literal.
    EXPECT_EQ(FieldToSql(f("S")), QStringLiteral("NULL"));
    f("S")->SetAsString(QString());
    EXPECT_EQ(FieldToSql(f("S")), QStringLiteral("''"));
    f("S")->SetAsString(QStringLiteral("O'Brien"));
    // Apostrophes are doubled inside the quoted literal.
    EXPECT_EQ(FieldToSql(f("S")), QStringLiteral("'O''Brien'"));
    f("F")->SetAsFloat(1234.5);
    EXPECT_EQ(FieldToSql(f("F")), QStringLiteral("1234.5"));
    // Float literals ignore the format settings and keep a point even with the separators swapped;
    // FormatSetBrazilian puts the Brazilian settings back.
    FormatSettings().DecimalSeparator = QLatin1Char('.');
    FormatSettings().ThousandSeparator = QLatin1Char(',');
    EXPECT_EQ(FieldToSql(f("F")), QStringLiteral("1234.5"));
    FormatSetBrazilian();
    f("F")->SetAsFloat(0.1);
    EXPECT_EQ(FieldToSql(f("F")), QStringLiteral("0.1"));
    f("F")->SetAsFloat(0.00001);
    EXPECT_EQ(FieldToSql(f("F")), QStringLiteral("1E-5"));
    f("C")->SetAsFloat(10);
    EXPECT_EQ(FieldToSql(f("C")), QStringLiteral("10"));
    // A BCD field set from the Brazilian text '10,00' gives 10, with the trailing zeros dropped.
    f("N")->SetAsString(QStringLiteral("10,00"));
    EXPECT_EQ(FieldToSql(f("N")), QStringLiteral("10"));
    // Dates are written month/day/year with slashes, whatever DateSeparator holds: 5 June 2024
    // gives '06/05/2024'.
    FormatSettings().DateSeparator = QLatin1Char('-');
    f("D")->SetValue(QDate(2024, 6, 5));
    EXPECT_EQ(FieldToSql(f("D")), QStringLiteral("'06/05/2024'"));
    FormatSetBrazilian();
    f("TS")->SetValue(QDateTime(QDate(2024, 6, 5), QTime(8, 9, 10, 7)));
    // Timestamps add hours, minutes and seconds, then the milliseconds after a colon, padded to
    // three digits: 7 ms gives 007.
    EXPECT_EQ(FieldToSql(f("TS")), QStringLiteral("'06/05/2024 08:09:10:007'"));
    f("T")->SetAsString(QStringLiteral("13:05:09"));
    EXPECT_EQ(FieldToSql(f("T")), QStringLiteral("'13:05:09'"));
    f("B")->SetAsBytes(QByteArray("\x27\x3B", 2));
    // Blobs become an X'' literal with two uppercase hex digits per byte; an empty blob gives X''.
    EXPECT_EQ(FieldToSql(f("B")), QStringLiteral("X'273B'"));
    f("B")->SetAsBytes(QByteArray(""));
    EXPECT_EQ(FieldToSql(f("B")), QStringLiteral("X''"));
    f("I")->SetAsInteger(42);
    EXPECT_EQ(FieldToSql(f("I")), QStringLiteral("42"));
    f("L")->SetAsLargeInt(1234567890123LL);
    EXPECT_EQ(FieldToSql(f("L")), QStringLiteral("1234567890123"));

    // Memo is quoted and blob is not. Blob and graphic count as images. Word and autoinc count as
    // integer types, and BCD counts as a number type while word does not. Time and datetime count
    // as date types.
    EXPECT_TRUE(FieldAsQuoted(f("M")));
    EXPECT_FALSE(FieldAsQuoted(f("B")));
    EXPECT_TRUE(FieldAsImage(f("B")));
    EXPECT_TRUE(FieldAsImage(f("G")));
    EXPECT_FALSE(FieldAsImage(f("M")));
    EXPECT_TRUE(FieldAsLongintType(f("W")));
    EXPECT_TRUE(FieldAsLongintType(f("A")));
    EXPECT_FALSE(FieldAsNumberType(f("W")));
    EXPECT_TRUE(FieldAsNumberType(f("N")));
    EXPECT_TRUE(FieldAsDateTimeType(f("T")));
    EXPECT_TRUE(FieldAsTimeStamp(f("TS")));
    // A timestamp's edit format is the letter c, a date uses ShortDateFormat, and a string has
    // none.
    EXPECT_EQ(GetFieldEditFormat(f("TS")), QStringLiteral("c"));
    EXPECT_EQ(GetFieldEditFormat(f("D")), FormatSettings().ShortDateFormat);
    EXPECT_EQ(GetFieldEditFormat(f("S")), QString());
    SetFieldDisplayFormat(f("N"), QStringLiteral(",0.00"));
    EXPECT_EQ(GetFieldDisplayFormat(f("N")), QStringLiteral(",0.00"));
    f("N")->SetAsString(QStringLiteral("1234,5"));
    // With display format ',0.00' the Brazilian settings show a dot between thousands and two
    // decimals after the comma.
    EXPECT_EQ(f("N")->DisplayText(), QStringLiteral("1.234,50"));
    // The currency flag takes hold only on numeric fields; a string field ignores it.
    SetFieldCurrency(f("S"), true);
    EXPECT_FALSE(GetFieldCurrency(f("S")));
    SetFieldCurrency(f("F"), true);
    EXPECT_TRUE(GetFieldCurrency(f("F")));
    // Cancel drops the appended row before Finish releases the table.
    d.Cancel();
    mem.Finish();
}

TEST_F(DBTextTest, MemoryDatasetOpenDiscardsRowsEmptyKeepsItOpen)
{
    TBVMemoryDataset mem;
    mem.Finish();   // never started: nothing happens
    mem.Start();
    // A string size of 0 is kept as 0.
    EXPECT_EQ(mem.AddField(QStringLiteral("NOME"), ftString, 0)->Size, 0);
    EXPECT_EQ(mem.AddField(QStringLiteral("UUID"), ftString, 36)->Size, 36);
    mem.AddField(QStringLiteral("VALOR"), ftCurrency, 0);
    mem.Open();
    TBVDataset& d = *mem.Dataset;
    // Open also points the data source at the dataset.
    EXPECT_EQ(mem.DataSource->DataSet, &d);
    for (int i = 0; i < 3; ++i) {
        d.Append();
        d.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("n%1").arg(i));
        d.FieldByName(QStringLiteral("UUID")).SetAsString(QString(36, QLatin1Char('A')));
        d.FieldByName(QStringLiteral("VALOR")).SetAsFloat(i * 1.5);
        d.Post();
    }
    EXPECT_EQ(d.RecordCount(), 3);
    EXPECT_EQ(d.FieldByName(QStringLiteral("UUID")).AsString().size(), 36);
    // The model reads its rows from the dataset and follows its row count.
    TBVDatasetModel model(&d);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), QStringLiteral("n2"));
    // Empty drops the rows but keeps the table open with its fields, and the model then reports
    // zero rows.
    mem.Empty();
    EXPECT_TRUE(d.Active());
    EXPECT_EQ(d.RecordCount(), 0);
    EXPECT_EQ(d.FieldCount(), 3);
    EXPECT_EQ(model.rowCount(), 0);
    d.Append();
    d.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("x"));
    d.Post();
    // Reopening a table that is already open discards its rows and leaves it active.
    mem.Open();
    EXPECT_TRUE(d.Active());
    EXPECT_EQ(d.RecordCount(), 0);
    // Edit on the empty table starts a new row in insert state.
    d.Edit();
    EXPECT_EQ(d.State(), dsInsert);
    d.Cancel();
    mem.Finish();
    // Finish releases the dataset, leaving the pointer null.
    EXPECT_FALSE(mem.Dataset);
}

TEST_F(DBTextTest, ConnectionSettingsFile)
{
    // Before any settings file is read, the manager holds the Firebird port, the SYSDBA user and
    // the stored Firebird password.
    EXPECT_EQ(m_.Port, FirebirdPort);
    EXPECT_EQ(m_.User, QStringLiteral("SYSDBA"));
    EXPECT_EQ(m_.Password, FirebirdPassword());
    // The protocol is lower-cased and any version after the dash is cut: FIREBIRD-2.5 becomes
    // firebird.
    IniSaveString(QStringLiteral("conexao.ini"), QStringLiteral("conexao"), QStringLiteral("Protocol"), QStringLiteral("FIREBIRD-2.5"));
    IniSaveString(QStringLiteral("conexao.ini"), QStringLiteral("conexao"), QStringLiteral("Host"), QString());
    m_.LoadConnectionIni();
    EXPECT_EQ(m_.Protocol, QStringLiteral("firebird"));
    EXPECT_EQ(m_.HostName, QString());                  // a blank host overrides the default
    EXPECT_EQ(m_.Password, FirebirdPassword());         // no Password key: the setting stays
    IniSaveString(QStringLiteral("conexao.ini"), QStringLiteral("conexao"), QStringLiteral("Protocol"), QStringLiteral("Postgresql"));
    // The file keeps the password enciphered by Encrypt, and LoadConnectionIni deciphers it.
    IniSaveString(QStringLiteral("conexao.ini"), QStringLiteral("conexao"), QStringLiteral("Password"), Encrypt(QStringLiteral("segredo")));
    m_.LoadConnectionIni();
    EXPECT_EQ(m_.Protocol, QStringLiteral("postgresql"));
    EXPECT_EQ(m_.Password, QStringLiteral("segredo"));

    // IsMySql and IsFirebird test the connection's protocol without regard to case or version
    // suffix: mysql-5 counts as MySQL and Firebird-3.0 as Firebird.
    m_.Connection->Protocol = QStringLiteral("mysql-5");
    EXPECT_TRUE(m_.IsMySql());
    EXPECT_FALSE(m_.IsFirebird());
    m_.Connection->Protocol = QStringLiteral("Firebird-3.0");
    EXPECT_TRUE(m_.IsFirebird());

    // The MySQL settings are applied without connecting and without the wait property.
    m_.Protocol = QStringLiteral("mysql");
    m_.ApplyConfigMySQL();
    EXPECT_EQ(m_.Connection->Protocol, QStringLiteral("mysql"));
    EXPECT_FALSE(m_.Connection->Connected());
    EXPECT_FALSE(m_.Connection->Properties.contains(QStringLiteral("isc_tpb_wait")));
}

TEST_F(DBTextTest, ConnectionDialogControlsAndValidation)
{
    TFormConexao form;
    form.Manager = &m_;
    form.Mode = 2;
    form.CreateControls();
    // Mode 2 builds six controls: index 3 is the port box, which takes only digits, and index 5
    // hides its text with asterisks.
    ASSERT_EQ(form.Controls().size(), 6u);
    EXPECT_EQ(form.Controls()[3].Name, QStringLiteral("edporta"));
    EXPECT_TRUE(form.Controls()[3].DigitsOnly);
    EXPECT_EQ(form.Controls()[5].PasswordChar, QLatin1Char('*'));
    EXPECT_EQ(TFormConexao::Width, 400);
    EXPECT_EQ(TFormConexao::OkKey(), QStringLiteral("F2"));

    // A refused port keeps the dialog open, names the box and stores nothing.
    const QString oldHost = m_.HostName;
    // Two dialog answers are queued, the first with a port out of range and the second with a
    // valid one.
    dialogs_->Queue(QVariantMap{{QStringLiteral("edip"), QStringLiteral("servidor")}, {QStringLiteral("edporta"), QStringLiteral("99999999999")}});
    dialogs_->Queue(QVariantMap{{QStringLiteral("edip"), QStringLiteral("servidor")}, {QStringLiteral("edporta"), QStringLiteral("3051")}});
    EXPECT_TRUE(form.Execute(2));
    const auto reqs = dialogs_->Requests();
    // There are three requests: the form, a message naming the Porta box, and the form again
    // showing the refused value.
    ASSERT_EQ(reqs.size(), 3);
    EXPECT_EQ(reqs[0].caption, QStringLiteral("Conexão com o Banco de Dados"));
    EXPECT_TRUE(reqs[1].text.contains(QStringLiteral("Porta:"))) << reqs[1].text.toStdString();
    EXPECT_EQ(reqs[2].values.value(QStringLiteral("edporta")).toString(), QStringLiteral("99999999999"));
    // Only the accepted second answer is stored on the manager.
    EXPECT_EQ(m_.HostName, QStringLiteral("servidor"));
    EXPECT_EQ(m_.Port, 3051);
    EXPECT_NE(oldHost, m_.HostName);

    dialogs_->Clear();
    // Mode 1 shows only the server name box, and cancelling makes Execute return false.
    dialogs_->QueueCancel();
    EXPECT_FALSE(form.Execute(1));
    ASSERT_EQ(dialogs_->Requests().size(), 1);
    EXPECT_EQ(dialogs_->Requests()[0].text, QStringLiteral("Nome ou IP do Servidor:"));
    EXPECT_EQ(dialogs_->Requests()[0].values.keys(), QStringList({QStringLiteral("edip")}));
}
