// Users on a seeded database: the login loop with the access-code prompt, the salted digest and the
// rewrite of rows still in the old SHA-1 text, the duplicate-code rule, the built-in users' rules and
// the back-off after repeated wrong codes.
#include "usuario_support.h"

#include "datamodule.h"
#include "libcrypt.h"
#include "uniAdmin.h"

#include <QCryptographicHash>
#include <QElapsedTimer>

TEST_F(UsuarioDbTest, LoginRefusesEmptyAndWrongCodesThenFillsTheLoginState)
{
    QString company;
    // Captures the company key that a successful login opens.
    SetUsuarioHooks({.OpenLoggedCompany = [&](const QString& e) { company = e; }});
    AdminInstall();
    TCaseUsuario* u = CaseUsuario();
    // Three queued answers: an empty code, a wrong code, and the administrator code in lower case;
    // Login keeps prompting until one matches.
    type(QString());
    type(QStringLiteral("ERRADO"));
    type(QStringLiteral("admin"));   // the prompt turns letters into capitals
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(u->Login());
    const qint64 ms = t.elapsed();
    RecordProperty("login_ms", int(ms));
    // The elapsed time also goes into the test report through RecordProperty.
    std::printf("[ measure ] %d PBKDF2 iterations; two tries and a login took %lld ms\n", AccessDigestIterations, ms);

    const QStringList texts = dialogs_->Texts();
    // Guards the indexing below; texts[1] is the empty-code message.
    ASSERT_GE(texts.size(), 5);
    EXPECT_EQ(texts[1], QStringLiteral("Informe o código ou senha de acesso!"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Senha de acesso inválida!")));
    EXPECT_EQ(dialogs_->Requests().first().caption, QStringLiteral("Acesso ao Sistema"));
    EXPECT_EQ(u->UsuarioUUID, QStringLiteral("IDDEFAULT"));
    EXPECT_EQ(u->EmpresaUUID, QStringLiteral("IDDEFAULT"));
    EXPECT_EQ(u->FuncionarioUUID, QStringLiteral("IDDEFAULT"));
    EXPECT_EQ(u->UsuarioNome, QStringLiteral("ADMINISTRADOR"));
    EXPECT_EQ(u->UsuarioIdInterno, QStringLiteral("IDDEFAULT"));
    EXPECT_EQ(company, QStringLiteral("IDDEFAULT"));
    // The login-keys provider also exposes the logged user's key.
    EXPECT_EQ(LoginKeys().UsuarioUUID, QStringLiteral("IDDEFAULT"));
    // A successful login resets the run of wrong codes to zero.
    EXPECT_EQ(u->FailuresInARow(), 0);

    // A cancelled re-login changes nothing.
    dialogs_->QueueCancel();
    // A cancelled re-login leaves the logged user's fields as they were.
    EXPECT_FALSE(u->Login());
    EXPECT_EQ(u->UsuarioUUID, QStringLiteral("IDDEFAULT"));
    // The base tear-down does not reset the login-keys provider, so this test clears it itself.
    SetLoginKeysProvider(nullptr);
}

TEST_F(UsuarioDbTest, CancelOfTheFirstPromptAnswersFalse)
{
    dialogs_->QueueCancel();
    EXPECT_FALSE(CaseUsuario()->Login());
    // Cancelling the first prompt sets no user at all.
    EXPECT_TRUE(CaseUsuario()->UsuarioUUID.isEmpty());
}

TEST_F(UsuarioDbTest, StoredDigestIsSaltedAndAnOldSha1RowIsRewrittenAtItsFirstLogin)
{
    // The seeded administrator row holds a prefixed, salted digest rather than the plain code or
    // the old SHA-1 text.
    const QString admin = storedOf(QStringLiteral("IDDEFAULT"));
    EXPECT_TRUE(admin.startsWith(QStringLiteral("pbkdf2-sha256$600000$"))) << admin.toStdString();
    EXPECT_NE(admin, QStringLiteral("ADMIN"));
    EXPECT_NE(admin, EncryptSha1(QStringLiteral("ADMIN")));
    // Recomputing the digest from the code and the salt kept in SISTEMA gives the stored text
    // exactly.
    EXPECT_EQ(admin, AccessCodeDigest(QStringLiteral("ADMIN"), salt()));
    // A fresh salt changes the digest of the same code, so every digest depends on the system
    // salt.
    EXPECT_NE(AccessCodeDigest(QStringLiteral("ADMIN"), salt()), AccessCodeDigest(QStringLiteral("ADMIN"), AccessNewSalt()));

    // A code whose SHA-1 begins with the bytes 0x0A 0xFF: the old text writes it "AFF...".
    QString code;
    // Tries "C0", "C1", and so on until the first two digest bytes match; a given two-byte prefix
    // turns up about once in 65536 tries, so the loop may hash many thousands of candidates.
    for (int i = 0; code.isEmpty(); ++i) {
        const QString c = QStringLiteral("C%1").arg(i);
        const QByteArray d = QCryptographicHash::hash(c.toUtf8(), QCryptographicHash::Sha1);
        if (quint8(d[0]) == 0x0A && quint8(d[1]) == 0xFF) code = c;
    }
    const QString old = EncryptSha1(code);
    // Shows that the old text dropped the leading zero of 0x0A before the row is written.
    ASSERT_TRUE(old.startsWith(QStringLiteral("AFF")));
    exec(QStringLiteral("UPDATE USUARIO SET USU_PASSWORD = :P WHERE USU_UUID = 'IDMASTER'"), {{QStringLiteral("P"), old}});

    TCaseUsuario* u = CaseUsuario();
    // FindUser accepts the old text and rewrites the row into the salted form at once, as the next
    // check confirms.
    ASSERT_TRUE(u->FindUser(code));
    EXPECT_EQ(u->GetFieldValueStr(QStringLiteral("USU_UUID")), QStringLiteral("IDMASTER"));
    EXPECT_EQ(storedOf(QStringLiteral("IDMASTER")), AccessCodeDigest(code, salt()));
    EXPECT_TRUE(u->FindUser(code));   // and again, now in the new form
    // The comparison is exact: lower case and a trailing blank both fail, because only the prompt
    // turns letters into capitals.
    EXPECT_FALSE(u->FindUser(code.toLower()));
    EXPECT_FALSE(u->FindUser(code + QLatin1Char(' ')));   // surrounding blanks count
}

TEST_F(UsuarioDbTest, DeveloperAccessIsTheMasterOnly)
{
    TCaseUsuario* u = CaseUsuario();
    type(QStringLiteral("ADMIN"));
    // The administrator code is refused without the invalid-code message; only the master code
    // opens developer access.
    EXPECT_FALSE(u->LoginDesenvolvedor());
    EXPECT_TRUE(dialogs_->Texts().filter(QStringLiteral("inválida")).isEmpty());
    EXPECT_EQ(dialogs_->Requests().first().caption, QStringLiteral("Acesso do Desenvolvedor"));
    type(QStringLiteral("NADA"));
    EXPECT_FALSE(u->LoginDesenvolvedor());
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("Código ou senha de acesso inválida!"));
    type(QString::fromLatin1(AcessoPadraoMaster));
    EXPECT_TRUE(u->LoginDesenvolvedor());
    dialogs_->QueueCancel();
    EXPECT_FALSE(u->LoginDesenvolvedor());
}

TEST_F(UsuarioDbTest, WrongCodesInARowMakeEachNewTryWaitLonger)
{
    // Seven wrong codes, then the right one: eight tries inside a single Login call, each wait
    // recorded in waits_ by the base fixture.
    for (int i = 0; i < 7; ++i) type(QStringLiteral("ERRADO%1").arg(i));
    type(QStringLiteral("ADMIN"));
    ASSERT_TRUE(CaseUsuario()->Login());
    // Tries 6, 7 and 8 come after 5, 6 and 7 wrong codes.
    EXPECT_EQ(waits_, (std::vector<int>{1000, 2000, 4000}));
    EXPECT_EQ(CaseUsuario()->FailuresInARow(), 0);
}

// ---------------------------------------------------------------------------------------------
// The user module's own rules.

class UsuarioModuleTest : public UsuarioDbTest {
protected:
    // Started user module with the seeded company key set; new rows take it as their EMP_UUID.
    void SetUp() override
    {
        UsuarioDbTest::SetUp();
        u_ = CaseUsuario();
        u_->Start();
        ASSERT_TRUE(u_->Started);
        u_->EmpresaUUID = QStringLiteral("IDDEFAULT");
    }
    // Inserts a user through the scripted input window, which fills in name and code and saves;
    // this succeeds only when the insert answers true and exactly one row carries that name.
    bool insertUser(const QString& name, const QString& code)
    {
        windows_.OnInput = [&](TCaseForm* m) {
            m->SetFieldValueStr(QStringLiteral("USU_NOME"), name);
            m->SetFieldValueStr(QStringLiteral("USU_PASSWORD"), code);
            return m->ExecuteSave() ? mrOk : mrCancel;
        };
        const bool ok = u_->ExecuteInsert();
        // The handler captures name and code by reference, and they live only for this call, so it
        // is removed before returning.
        windows_.OnInput = nullptr;
        return ok && count(QStringLiteral("SELECT COUNT(*) FROM USUARIO WHERE USU_NOME = '") + name + QLatin1Char('\'')) == 1;
    }
    // The key is pasted into the SQL text; it is only ever called with the seeded keys.
    bool open(const QString& key) { return u_->OpenDataset(QStringLiteral("WHERE USUARIO.USU_UUID = '") + key + QLatin1Char('\'')); }
    TCaseUsuario* u_ = nullptr;
    TCaseScriptedWindows windows_;
};

TEST_F(UsuarioModuleTest, SecondUserWithAnExistingCodeIsRefused)
{
    const QString duplicate = QStringLiteral("Foi identificado outro usuário com o mesmo código ou senha de acesso, por favor, "
                                             "utilize outra senha!");
    // "ADMIN" is the administrator's code, so the insert is refused with the duplicate message.
    EXPECT_FALSE(insertUser(QStringLiteral("OUTRO"), QStringLiteral("ADMIN")));
    EXPECT_TRUE(dialogs_->Texts().contains(duplicate));
    ASSERT_TRUE(insertUser(QStringLiteral("NOVO"), QStringLiteral("CAIXA1")));
    const QString stored = str(QStringLiteral("SELECT USU_PASSWORD FROM USUARIO WHERE USU_NOME = 'NOVO'"));
    // The new row stores the salted digest and the company key set in SetUp.
    EXPECT_EQ(stored, AccessCodeDigest(QStringLiteral("CAIXA1"), salt()));
    EXPECT_EQ(str(QStringLiteral("SELECT EMP_UUID FROM USUARIO WHERE USU_NOME = 'NOVO'")), QStringLiteral("IDDEFAULT"));
    EXPECT_TRUE(u_->FindUser(QStringLiteral("CAIXA1")));

    // Re-saving without touching the code passes although its own row matches.
    dialogs_->Clear();
    // The edit changes only the name and never touches the code field.
    windows_.OnInput = [](TCaseForm* m) {
        m->SetFieldValueStr(QStringLiteral("USU_NOME"), QStringLiteral("NOVO2"));
        return m->ExecuteSave() ? mrOk : mrCancel;
    };
    EXPECT_TRUE(u_->ExecuteEdit());
    // The digest is unchanged and no duplicate message appears, although the user's own row holds
    // the same code.
    EXPECT_EQ(str(QStringLiteral("SELECT USU_PASSWORD FROM USUARIO WHERE USU_NOME = 'NOVO2'")), stored);
    EXPECT_FALSE(dialogs_->Texts().contains(duplicate));

    // A code still held in the old SHA-1 text by another user counts too.
    exec(QStringLiteral("UPDATE USUARIO SET USU_PASSWORD = :P WHERE USU_UUID = 'IDMASTER'"),
         {{QStringLiteral("P"), EncryptSha1(QStringLiteral("VELHO"))}});
    // The duplicate check also compares against rows still in the old SHA-1 text.
    EXPECT_FALSE(insertUser(QStringLiteral("TERCEIRO"), QStringLiteral("VELHO")));
}

TEST_F(UsuarioModuleTest, BuiltInUsersCannotBeRemovedAndTheMasterNotEdited)
{
    ASSERT_TRUE(open(QStringLiteral("IDMASTER")));
    // The master row cannot be edited; the message names it.
    EXPECT_FALSE(u_->ExecuteEdit());
    EXPECT_EQ(dialogs_->LastText(),
              QStringLiteral("O usuário \"MASTER\" é criado internamente para gestão e não pode ser alterado ou removido!"));
    dialogs_->Queue(true);   // "remove it?"
    // The confirmation is answered yes, and the delete is still refused.
    EXPECT_FALSE(u_->ExecuteDelete());
    EXPECT_EQ(dialogs_->LastText(),
              QStringLiteral("O usuário \"Brivanta\" é criado internamente para gestão e não pode ser alterado ou removido!"));

    ASSERT_TRUE(open(QStringLiteral("IDDEFAULT")));
    dialogs_->Queue(true);   // "remove it?"
    EXPECT_FALSE(u_->ExecuteDelete());
    EXPECT_EQ(dialogs_->LastText(),
              QStringLiteral("Este usuário é utilizado como \"padrão\" pelo sistema e, por isso, não pode ser removido!"));
    // Both seeded users remain.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM USUARIO")), 2);

    // A built-in user may be edited but keeps its company and employee.
    bool denied = false;
    // The handler only inspects the input window and then cancels, so nothing is saved.
    windows_.OnInput = [&](TCaseForm* m) {
        denied = m->FieldByName(QStringLiteral("EMP_UUID"))->OPTIONS.Has(cfoAccessDenied);
        return mrCancel;
    };
    u_->ExecuteEdit();
    EXPECT_TRUE(denied);
}
