// Connecting through "conexao.ini" and the connection dialog, on a private Firebird server and on
// the embedded engine; literals accepted by the server; the memory lookup over a list query.
#include "firebirdtestdb.h"
#include "testsupport.h"

#include "libApplication.h"
#include "libDB.h"
#include "libcrypt.h"
#include "libfirebird.h"
#include "libinifile.h"

#include <QComboBox>
#include <QFile>

// The port global is saved and restored around each test, and the terminated flag is cleared
// before and after. A Cancel in the connection dialog sets that flag, and it would otherwise leak
// into later tests.
class DBConnectTest : public MercatorTest {
protected:
    void SetUp() override
    {
        MercatorTest::SetUp();
        ApplicationResetTerminated();
        savedPort_ = FirebirdPort;
    }
    void TearDown() override
    {
        FirebirdPort = savedPort_;
        ApplicationResetTerminated();
        MercatorTest::TearDown();
    }
    int savedPort_ = 0;
};

TEST_F(DBConnectTest, ServerMachineConnectsWithoutDialogAndWorkstationAsksForTheServer)
{
    FirebirdTestServer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    FirebirdPort = server.Port();
    const QString path = server.Folder() + QStringLiteral("/base.fdb");
    {
        TBVDBManager creator;
        creator.Database = path;
        ASSERT_TRUE(creator.CreateDatabase()) << creator.LastError().toStdString();
        ASSERT_TRUE(creator.ExecuteSQL(QStringLiteral("CREATE TABLE T (ID INTEGER)")));
    }

    // The server machine: no file, no dialog, 127.0.0.1 on the port setting; nothing written.
    TBVDBManager m;
    m.Server = true;
    m.HostName.clear();
    m.Database = path;
    m.Connect(0);
    EXPECT_TRUE(m.Connection->Connected());
    EXPECT_EQ(m.Connection->HostName, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(m.Connection->Port, server.Port());
    EXPECT_TRUE(dialogs_->Requests().isEmpty());
    EXPECT_FALSE(IniExists(QStringLiteral("conexao.ini")));
    EXPECT_TRUE(m.ExecuteSQL(QStringLiteral("INSERT INTO T VALUES (1)")));
    m.Connection->Disconnect();

    // A workstation without the file: the dialog with the server box alone, then the file.
    TBVDBManager w;
    w.Database = path;
    // The queued answer fills the dialog's "edip" field, the server box, with 127.0.0.1.
    dialogs_->Queue(QVariantMap{{QStringLiteral("edip"), QStringLiteral("127.0.0.1")}});
    w.Connect(0);
    // Exactly one dialog was shown, and after it the connection succeeded and conexao.ini holds
    // every setting.
    ASSERT_EQ(dialogs_->Requests().size(), 1);
    EXPECT_EQ(dialogs_->Requests()[0].name, QStringLiteral("TFormConexao"));
    EXPECT_EQ(dialogs_->Requests()[0].caption, QStringLiteral("Conexão com o Banco de Dados"));
    EXPECT_EQ(dialogs_->Requests()[0].text, QStringLiteral("Nome ou IP do Servidor:"));
    EXPECT_TRUE(w.Connection->Connected());
    EXPECT_EQ(w.GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM T")), 1);
    const QString file = QStringLiteral("conexao.ini");
    const QString sec = QStringLiteral("conexao");
    EXPECT_EQ(IniLoadString(file, sec, QStringLiteral("Database"), QString()), path);
    EXPECT_EQ(IniLoadString(file, sec, QStringLiteral("Host"), QString()), QStringLiteral("127.0.0.1"));
    const QString stored = IniLoadString(file, sec, QStringLiteral("Password"), QString());
    EXPECT_NE(stored, FirebirdPassword());   // enciphered, never in the clear
    EXPECT_EQ(Decrypt(stored), FirebirdPassword());
    EXPECT_EQ(IniLoadString(file, sec, QStringLiteral("Username"), QString()), QStringLiteral("SYSDBA"));
    // The stored port is the one that worked, that of the test server.
    EXPECT_EQ(IniLoadInteger(file, sec, QStringLiteral("Port"), 0), server.Port());
    EXPECT_EQ(IniLoadString(file, sec, QStringLiteral("Protocol"), QString()), QStringLiteral("firebird"));
    w.Connection->Disconnect();

    // A refused connection: the error, then the dialog again; Cancel asks the program to end.
    TBVDBManager r;
    r.Database = path;
    // A free port where nothing listens is written into conexao.ini, so every connect attempt is
    // refused.
    IniSaveInteger(QStringLiteral("conexao.ini"), sec, QStringLiteral("Port"), FreeTcpPort());
    dialogs_->Clear();
    dialogs_->Queue(QVariantMap{{QStringLiteral("edip"), QStringLiteral("127.0.0.1")}});
    // The first dialog is answered and the second is cancelled. This yields four texts: error,
    // dialog, error, dialog. The cancel leaves the connection closed and the program marked to
    // end.
    dialogs_->QueueCancel();
    r.Connect(0);
    EXPECT_FALSE(r.Connection->Connected());
    EXPECT_TRUE(ApplicationTerminated());
    const QStringList texts = dialogs_->Texts();
    ASSERT_EQ(texts.size(), 4);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Erro ao conectar: \r\n"))) << texts[0].toStdString();
    EXPECT_EQ(texts[1], QStringLiteral("Nome ou IP do Servidor:"));
    EXPECT_TRUE(texts[2].startsWith(QStringLiteral("Erro ao conectar: \r\n")));
    EXPECT_EQ(texts[3], QStringLiteral("Nome ou IP do Servidor:"));

    // Mode 2 shows every setting and corrects the port.
    ApplicationResetTerminated();
    dialogs_->Clear();
    TBVDBManager all;
    // Only "edporta" is answered. It replaces the unreachable port written above, and the other
    // five shown values are kept as loaded.
    dialogs_->Queue(QVariantMap{{QStringLiteral("edporta"), QString::number(server.Port())}});
    all.Connect(2);
    EXPECT_EQ(dialogs_->Requests()[0].values.size(), 6);
    EXPECT_TRUE(all.Connection->Connected()) << dialogs_->Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(ApplicationTerminated());
    all.Connection->Disconnect();
    server.Stop();
}

TEST_F(DBConnectTest, LiteralsAreAcceptedByTheServer)
{
    FirebirdTestDb db;
    ASSERT_TRUE(db.Ok()) << db.Error().toStdString();
    TBVDBManager& m = db.Manager();
    ASSERT_TRUE(m.ExecuteSQL(QStringLiteral("CREATE TABLE L (S VARCHAR(20), F DOUBLE PRECISION, N NUMERIC(15,2), D DATE, "
                                            "TS TIMESTAMP, TM TIME, B BLOB SUB_TYPE BINARY, I INTEGER)")));
    auto q = m.CreateQuery(QStringLiteral("SELECT * FROM L"));
    q->Open();
    ASSERT_TRUE(q->IsEmpty());
    // insertRow copies L's field list into a memory dataset and fills one appended row. It renders
    // the chosen column as an SQL literal through FieldToSql, inserts that literal into L, and
    // returns it. The insert failing reports both the literal and the server error.
    auto insertRow = [&](std::function<void(TBVDataset&)> fill, const QString& column) {
        TBVMemoryDataset mem;
        mem.Start();
        for (int i = 0; i < q->FieldCount(); ++i) {
            TBVField* f = q->Fields(i);
            // Exact types pass their scale as the third argument, and every other type passes its
            // size. The scale is also set on the definition afterwards.
            TFieldDef* d = mem.AddField(f->FieldName(), f->DataType(), FieldTypeIsExact(f->DataType()) ? f->Scale() : f->Size());
            d->Scale = f->Scale();
        }
        mem.Open();
        mem.Dataset->Append();
        fill(*mem.Dataset);
        mem.Dataset->Post();
        const QString literal = FieldToSql(&mem.Dataset->FieldByName(column));
        EXPECT_TRUE(m.ExecuteSQL(QStringLiteral("INSERT INTO L (") + column + QStringLiteral(") VALUES (") + literal + QStringLiteral(")")))
            << literal.toStdString() << ": " << m.LastError().toStdString();
        return literal;
    };
    // A field never set renders as NULL. An empty string renders as ''. A quote inside text is
    // doubled: O'Brien becomes 'O''Brien'.
    EXPECT_EQ(insertRow([](TBVDataset&) {}, QStringLiteral("S")), QStringLiteral("NULL"));
    EXPECT_EQ(insertRow([](TBVDataset& d) { d.FieldByName(QStringLiteral("S")).SetAsString(QString()); }, QStringLiteral("S")),
              QStringLiteral("''"));
    EXPECT_EQ(insertRow([](TBVDataset& d) { d.FieldByName(QStringLiteral("S")).SetAsString(QStringLiteral("O'Brien")); },
                        QStringLiteral("S")),
              QStringLiteral("'O''Brien'"));
    for (double v : {1234.5, 0.1, 0.00001}) insertRow([v](TBVDataset& d) { d.FieldByName(QStringLiteral("F")).SetAsFloat(v); }, QStringLiteral("F"));
    // The text uses a decimal comma. The stored NUMERIC(15,2) value is read back below as the
    // scaled integer 123456789.
    insertRow([](TBVDataset& d) { d.FieldByName(QStringLiteral("N")).SetAsString(QStringLiteral("1234567,89")); }, QStringLiteral("N"));
    insertRow([](TBVDataset& d) { d.FieldByName(QStringLiteral("D")).SetValue(QDate(2024, 6, 5)); }, QStringLiteral("D"));
    EXPECT_EQ(insertRow([](TBVDataset& d) { d.FieldByName(QStringLiteral("TS")).SetValue(QDateTime(QDate(2024, 6, 5), QTime(8, 9, 10, 7))); },
                        QStringLiteral("TS")),
              QStringLiteral("'06/05/2024 08:09:10:007'"));
    insertRow([](TBVDataset& d) { d.FieldByName(QStringLiteral("TM")).SetAsString(QStringLiteral("13:05:09")); }, QStringLiteral("TM"));
    // Bytes render as a hex literal: 0x27 0x3B gives X'273B', and an empty array gives X''.
    EXPECT_EQ(insertRow([](TBVDataset& d) { d.FieldByName(QStringLiteral("B")).SetAsBytes(QByteArray("\x27\x3B", 2)); }, QStringLiteral("B")),
              QStringLiteral("X'273B'"));
    EXPECT_EQ(insertRow([](TBVDataset& d) { d.FieldByName(QStringLiteral("B")).SetAsBytes(QByteArray("")); }, QStringLiteral("B")),
              QStringLiteral("X''"));
    insertRow([](TBVDataset& d) { d.FieldByName(QStringLiteral("I")).SetAsInteger(-42); }, QStringLiteral("I"));

    // The values stored are the values written: the copy changes nothing.
    EXPECT_EQ(m.GetValueString(QStringLiteral("SELECT S FROM L WHERE S STARTING WITH 'O'")), QStringLiteral("O'Brien"));
    // Each of the three doubles must come back equal to its text, so their literals lose no
    // digits.
    EXPECT_EQ(m.GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM L WHERE F IN (1234.5, 0.1, 1E-5)")), 3);
    EXPECT_EQ(m.GetValueNumber(QStringLiteral("SELECT F FROM L WHERE F < 0.001")), 0.00001);
    EXPECT_EQ(m.GetValueNumeric(QStringLiteral("SELECT N FROM L WHERE N IS NOT NULL")).Value, 123456789);
    EXPECT_EQ(m.GetValueString(QStringLiteral("SELECT CAST(TS AS VARCHAR(30)) FROM L WHERE TS IS NOT NULL")),
              QStringLiteral("2024-06-05 08:09:10.0070"));
    EXPECT_EQ(m.GetValueString(QStringLiteral("SELECT CAST(D AS VARCHAR(12)) FROM L WHERE D IS NOT NULL")), QStringLiteral("2024-06-05"));
    EXPECT_EQ(m.GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM L WHERE B = X'273B'")), 1);
}

TEST_F(DBConnectTest, MemoryLookupWritesTheChosenKey)
{
    FirebirdTestDb db;
    ASSERT_TRUE(db.Ok()) << db.Error().toStdString();
    TBVDBManager& m = db.Manager();
    ASSERT_TRUE(m.ExecuteSQL(QStringLiteral("CREATE TABLE EMPRESA (EMP_UUID VARCHAR(36) NOT NULL PRIMARY KEY, "
                                            "EMP_FANTASIA VARCHAR(60), EMP_ATIVO INTEGER)")));
    const QStringList keys = {QStringLiteral("8D5E3C2A-0000-4000-8000-000000000001"), QStringLiteral("8D5E3C2A-0000-4000-8000-000000000002"),
                              QStringLiteral("8D5E3C2A-0000-4000-8000-000000000003")};
    const QStringList names = {QStringLiteral("Alfa"), QStringLiteral("Beta"), QStringLiteral("Gama")};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(m.ExecuteSQL(QStringLiteral("INSERT INTO EMPRESA VALUES (:K, :N, 1)"), {{QStringLiteral("K"), keys[i]}, {QStringLiteral("N"), names[i]}}));
    QComboBox combo;
    TMemoryLookup lookup;
    // The combo shows EMP_FANTASIA and the lookup keeps the matching EMP_UUID. The query selects
    // only active rows, sorted by name.
    lookup.CreateLookup(&m, &combo, QStringLiteral("EMP_FANTASIA"), QStringLiteral("EMP_UUID"),
                        QStringLiteral("SELECT EMP_UUID, EMP_FANTASIA FROM EMPRESA WHERE EMP_ATIVO = 1 ORDER BY EMP_FANTASIA"));
    // Before setCurrentIndex is called, the lookup reports an empty key.
    EXPECT_EQ(lookup.GetLookupValue(), QString());
    ASSERT_EQ(combo.count(), 3);
    // The ORDER BY puts Beta at index 1, so choosing it must give the second key.
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Beta"));
    combo.setCurrentIndex(1);
    EXPECT_EQ(lookup.GetLookupValue(), keys[1]);
    // The chosen key is held in a row of the key store that stays in insert state and is never
    // posted, so the store still counts no records.
    EXPECT_EQ(lookup.KeyStore()->Dataset->State(), dsInsert);   // never posted
    EXPECT_EQ(lookup.KeyStore()->Dataset->RecordCount(), 0);
    lookup.DestroyLookup();
    EXPECT_EQ(lookup.GetLookupValue(), QString());

    // No row has EMP_ATIVO = 9, so the combo stays empty and the key is empty.
    TMemoryLookup empty;
    QComboBox combo2;
    empty.CreateLookup(&m, &combo2, QStringLiteral("EMP_FANTASIA"), QStringLiteral("EMP_UUID"),
                       QStringLiteral("SELECT EMP_UUID, EMP_FANTASIA FROM EMPRESA WHERE EMP_ATIVO = 9"));
    EXPECT_EQ(combo2.count(), 0);
    EXPECT_EQ(empty.GetLookupValue(), QString());
}
