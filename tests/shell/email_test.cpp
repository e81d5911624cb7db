/*
 * Drives the e-mail functions end to end against a local SMTP sink, with each TFormPadrao dialog
 * answered by a script that SetUp installs. The script records each dialog's caption and control
 * values in forms_, then takes the next entry of answers_. No entry gives an invalid result. A map
 * with cancel set is written into the controls and gives false. Anything else is returned
 * unchanged. account points email.ini at the sink's port. Delivered messages go through a python3
 * child process, so the checks see headers and parts as a mail parser decodes them.
 */
#include "libEmail.h"
#include "libcrypt.h"
#include "libinifile.h"
#include "localpeers.h"
#include "progressrecorder.h"
#include "shelltest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QValidator>

namespace {
// The message as a mail reader sees it, parsed by Python's e-mail package.
QJsonObject parseMessage(const QByteArray& raw)
{
    // The script walks every leaf part, skipping multipart containers. It prints one JSON object
    // with the subject, from, to, the sender's display name and, for each part, its type, charset,
    // disposition, filename and decoded payload text. An absent charset, disposition or filename
    // becomes an empty string.
    const char* script = R"PY(
import json, sys, email
from email import policy
msg = email.message_from_bytes(sys.stdin.buffer.read(), policy=policy.default)
parts = []
for p in msg.walk():
    if p.is_multipart():
        continue
    parts.append({"type": p.get_content_type(), "charset": p.get_content_charset() or "",
                  "disposition": p.get_content_disposition() or "", "filename": p.get_filename() or "",
                  "content": p.get_payload(decode=True).decode("utf-8", "replace")})
print(json.dumps({"subject": str(msg["subject"]), "from": str(msg["from"]), "to": str(msg["to"]),
                  "from_name": msg["from"].addresses[0].display_name, "parts": parts}))
)PY";
    QProcess p;
    // The script goes in with -c and the raw message goes in on standard input, so no temporary
    // file is needed.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script)});
    p.waitForStarted(10000);
    p.write(raw);
    // Closing the write channel gives the script its end of input; without it the read in the
    // script would not return before the 30-second wait ran out.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    // If python3 is missing, fails or times out, the output is empty or not JSON, and object()
    // yields an empty object, so the later checks fail instead of crashing.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}
}   // namespace

// What a code-built dialog showed: its caption and the values of its controls.
struct TShownForm {
    QString caption;
    // Control name mapped to the value GetValue read before any answer was applied, so tests see
    // what the code under test preloaded, such as a saved subject template.
    QVariantMap values;
};

// Fixture that turns each send or settings dialog into a scripted step and supplies helpers to
// write an account and read email.ini.
class EmailTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Each TFormPadrao run in these tests goes through this lambda instead of a real window,
        // and its return value is the result the dialog reports.
        SetFormPadraoScript([this](TFormPadrao& f) {
            TShownForm shown{f.Caption(), {}};
            // Captured before the answer is applied, which is why
            // SendsTemplateWithAttachmentToSink sees the stored subject and not the typed one.
            for (const TBVFormControl& c : f.Controls()) shown.values.insert(c.Name, f.GetValue(c.Name));
            forms_ << shown;
            // Dialogs beyond the queued answers still get recorded in forms_ and end with an
            // invalid value, which the tests treat as cancelled.
            if (answers_.isEmpty()) return QVariant();
            const QVariant a = answers_.takeFirst();
            // A map flagged with cancel lets a test check what survives a cancel: its edits are in
            // the controls when the dialog reports false.
            if (a.typeId() == QMetaType::QVariantMap && a.toMap().value("cancel").toBool()) {
                // Edits typed, then Cancel.
                const QVariantMap m = a.toMap();
                for (auto it = m.begin(); it != m.end(); ++it) f.SetValue(it.key(), it.value());
                return QVariant(false);
            }
            return a;
        });
    }
    void TearDown() override
    {
        // Clears the CA file that TlsModes sets, before the base teardown runs.
        MailSetCaFile(QString());
        ShellTest::TearDown();
    }
    // One entry per dialog shown, in order, including dialogs that had no queued answer.
    QList<TShownForm> forms_;
    QVariantList answers_;   // per dialog: a map of typed values (confirmed), or invalid (cancelled)
    void account(int port, bool ssl = false, bool tls = false)
    {
        const QString f = QStringLiteral("email.ini"), s = QStringLiteral("email");
        IniSaveString(f, s, "email", "loja@exemplo.com.br");
        IniSaveString(f, s, "nome", QStringLiteral("João"));
        IniSaveString(f, s, "smtp", "127.0.0.1");
        IniSaveString(f, s, "porta", QString::number(port));
        IniSaveString(f, s, "usuario", "loja");
        IniSaveString(f, s, "senha", EncryptDouble("segredo"));
        IniSaveBool(f, s, "ssl", ssl);
        IniSaveBool(f, s, "tls", tls);
    }
    // Answer for the send dialog: recipient, subject and body, keyed by the control names that
    // dialog uses.
    QVariantMap sendForm(const QString& dest, const QString& subject, const QString& body)
    {
        return QVariantMap{{"eddest", dest}, {"edsubj", subject}, {"memens", body}};
    }
    QString ini(const QString& section, const QString& key)
    {
        return IniLoadString(QStringLiteral("email.ini"), section, key, QStringLiteral("<none>"));
    }
};

TEST_F(EmailTest, SendsTemplateWithAttachmentToSink)
{
    // The sink records each delivered message and its envelope. If it cannot start listening, the
    // test stops here.
    TLocalSmtpSink sink;
    ASSERT_TRUE(sink.Start());
    account(sink.Port());
    writeFile(QStringLiteral("existing.xml"), "<nfe>1</nfe>");
    // A saved subject for template NFE, which the send dialog must show preloaded before the
    // scripted answer replaces it.
    IniSaveString(QStringLiteral("email.ini"), QStringLiteral("envio_NFE"), QStringLiteral("subject"), QStringLiteral("Nota"));
    // Records the progress calls made while it exists. The open count checked below is expected to
    // be 0 after the send.
    TProgressRecorder rec;
    const QString subject = QStringLiteral("Nota Fiscal Eletrônica nº 1");
    answers_ << (sendForm(QStringLiteral("a@b"), subject, QStringLiteral("Olá,\nsegue a nota.")));
    // Template key NFE selects section envio_NFE. The list holds the attachment paths.
    MailEnviar(QStringLiteral("a@b"), QStringLiteral("NFE"), QStringList{rootPath("existing.xml")});

    ASSERT_EQ(forms_.size(), 1);
    EXPECT_EQ(forms_[0].caption, QStringLiteral("Envio de E-mail"));
    // Shows the stored template subject, not the one typed afterwards.
    EXPECT_EQ(forms_[0].values.value("edsubj").toString(), QStringLiteral("Nota"));
    EXPECT_EQ(forms_[0].values.value("eddest").toString(), QStringLiteral("a@b"));
    EXPECT_EQ(dialogs_->Texts(), QStringList{QStringLiteral("Mensagem enviada com sucesso!")});
    EXPECT_EQ(rec.log->open, 0);
    EXPECT_EQ(rec.log->events.first(), QStringLiteral("start:Envio de e-mail:1:100"));
    EXPECT_TRUE(rec.log->events.contains(QStringLiteral("status:Criando e-mail...:75")));
    EXPECT_TRUE(rec.log->events.contains(QStringLiteral("status:Enviando...:80")));

    ASSERT_EQ(sink.MessageCount(), 1);
    // Envelope sender, then recipient, as given to the server, apart from the message headers.
    EXPECT_EQ(sink.Envelope(1), (QStringList{"loja@exemplo.com.br", "a@b"}));
    const QJsonObject m = parseMessage(sink.Message(1));
    EXPECT_EQ(m["subject"].toString(), subject);
    // The display name comes from key nome, which has a non-ASCII letter, so it must be
    // header-encoded for the parser to return it intact.
    EXPECT_EQ(m["from_name"].toString(), QStringLiteral("João"));
    EXPECT_EQ(m["to"].toString(), QStringLiteral("a@b"));
    const QJsonArray parts = m["parts"].toArray();
    // Text body first, then the single attachment.
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0]["type"].toString(), QStringLiteral("text/plain"));
    EXPECT_EQ(parts[0]["charset"].toString(), QStringLiteral("utf-8"));
    EXPECT_EQ(parts[0]["content"].toString(), QStringLiteral("Olá,\nsegue a nota."));
    EXPECT_EQ(parts[1]["disposition"].toString(), QStringLiteral("attachment"));
    EXPECT_EQ(parts[1]["filename"].toString(), QStringLiteral("existing.xml"));
    EXPECT_EQ(parts[1]["content"].toString(), QStringLiteral("<nfe>1</nfe>"));

    // The template remembers what was typed.
    EXPECT_EQ(ini("envio_NFE", "subject"), subject);
    // The body is saved with its line break intact, ready to preload the next send with this
    // template.
    EXPECT_EQ(ini("envio_NFE", "body"), QStringLiteral("Olá,\nsegue a nota."));
}

TEST_F(EmailTest, MissingAccountShowsSettingsThenStops)
{
    answers_ << QVariant();   // the settings dialog cancelled
    MailEnviar(QStringLiteral("a@b"), QStringLiteral("NFE"), QStringList());
    // Exactly two message requests: the notice before the settings dialog and the error after that
    // dialog was cancelled.
    const auto reqs = dialogs_->Requests();
    ASSERT_EQ(reqs.size(), 2);
    EXPECT_EQ(reqs[0].text, QStringLiteral("Você ainda não configurou sua conta de e-mail. A seguir será aberta a tela de configuração, faça a configuração antes do envio!"));
    ASSERT_EQ(forms_.size(), 1);
    EXPECT_EQ(forms_[0].caption, QStringLiteral("Configuração de E-mail"));
    // 587 is the port the settings dialog offers when none is saved.
    EXPECT_EQ(forms_[0].values.value("edporta").toString(), QStringLiteral("587"));
    EXPECT_EQ(reqs[1].kind, TDialogKind::Error);
    EXPECT_EQ(reqs[1].text, QStringLiteral("A configuração da conta de e-mail não foi realizada, interrompendo a operação!"));
    // The send dialog never opened, so no template section was written.
    EXPECT_EQ(ini("envio_NFE", "subject"), QStringLiteral("<none>"));
}

TEST_F(EmailTest, SettingsDialogSavesAccountWithEncipheredPassword)
{
    // Before anything is saved the account counts as not configured.
    EXPECT_FALSE(EmailConfigurado());
    // The port is not typed here, so the 587 saved below comes from the dialog's preset.
    const QVariantMap typed{{"edmail", "eu@x.com"}, {"edhost", "smtp.x.com"}, {"edusuario", "eu"},
                            {"edsenha", "s3nh@"}, {"ckssl", true}};
    answers_ << typed;
    MailConfigura();
    EXPECT_EQ(ini("email", "porta"), QStringLiteral("587"));
    const QString first = ini("email", "senha");
    // The password is stored only in enciphered form, and DecryptDouble recovers it.
    EXPECT_NE(first, QStringLiteral("s3nh@"));
    EXPECT_EQ(DecryptDouble(first), QStringLiteral("s3nh@"));
    EXPECT_TRUE(IniLoadBool("email.ini", "email", "ssl", false));
    EXPECT_FALSE(IniLoadBool("email.ini", "email", "tls", true));
    EXPECT_TRUE(EmailConfigurado());   // "nome" is not required

    // The dialog shows the deciphered password; saving again gives a new cipher text.
    answers_ << QVariant(true);
    // QVariant(true) confirms without typing, so the values saved are those the dialog loaded, the
    // deciphered password included.
    MailConfigura();
    EXPECT_EQ(forms_.last().values.value("edsenha").toString(), QStringLiteral("s3nh@"));
    // Enciphering the same password again gives different stored text, yet both decrypt to it.
    EXPECT_NE(ini("email", "senha"), first);
    EXPECT_EQ(DecryptDouble(ini("email", "senha")), QStringLiteral("s3nh@"));

    // An empty password on its own makes the account count as unconfigured again.
    IniSaveString("email.ini", "email", "senha", QString());
    EXPECT_FALSE(EmailConfigurado());
}

TEST_F(EmailTest, MissingAttachmentIsNamedBeforeSending)
{
    TLocalSmtpSink sink;
    ASSERT_TRUE(sink.Start());
    account(sink.Port());
    writeFile(QStringLiteral("a.xml"), "<a/>");
    // One existing file and one missing file. The missing one is reported by its full path.
    const QStringList files{rootPath("a.xml"), rootPath("falta.xml")};

    answers_ << (sendForm("a@b", "Assunto 1", "Texto 1"));
    dialogs_->Queue(false);   // "send anyway?": no
    MailEnviar(QStringLiteral("a@b"), QStringLiteral("cte"), files);
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("O anexo \"") + rootPath("falta.xml") + QStringLiteral("\" não foi encontrado. Enviar mesmo assim?"));
    EXPECT_EQ(sink.MessageCount(), 0);
    // Even when the user declines at the attachment question, the typed subject and body are kept
    // in the template and in UltimaMensagem.
    EXPECT_EQ(ini("envio_cte", "subject"), QStringLiteral("Assunto 1"));
    EXPECT_EQ(UltimaMensagem, QStringLiteral("Texto 1"));

    answers_ << (sendForm("a@b", "Assunto 2", "Texto 2"));
    dialogs_->Queue(true);
    // Second round: the user answers yes at the same question.
    MailEnviar(QStringLiteral("a@b"), QStringLiteral("cte"), files);
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("Mensagem enviada com sucesso!"));
    ASSERT_EQ(sink.MessageCount(), 1);
    const QJsonArray parts = parseMessage(sink.Message(1))["parts"].toArray();
    // The missing file is left out: the text part plus the one existing attachment.
    EXPECT_EQ(parts.size(), 2);
}

TEST_F(EmailTest, CancelKeepsTemplateTextsAndSendsNothing)
{
    TLocalSmtpSink sink;
    ASSERT_TRUE(sink.Start());
    account(sink.Port());
    IniSaveString("email.ini", "envio_CFE", "subject", "Cupom");
    IniSaveString("email.ini", "envio_CFE", "body", "linha 1\nlinha 2");
    // Cancel after editing only the subject. The body is left as the template loaded it.
    answers_ << QVariant(QVariantMap{{"cancel", true}, {"edsubj", QStringLiteral("Cupom editado")}});
    MailEnviar(QString(), QStringLiteral("CFE"), QStringList());
    ASSERT_EQ(forms_.size(), 1);
    // The body control was preloaded from the envio_CFE template, line break included.
    EXPECT_EQ(forms_[0].values.value("memens").toString(), QStringLiteral("linha 1\nlinha 2"));
    EXPECT_EQ(sink.MessageCount(), 0);
    // A cancelled send shows no message box at all.
    EXPECT_TRUE(dialogs_->Requests().isEmpty());
    // The edited subject is remembered although the dialog was cancelled.
    EXPECT_EQ(ini("envio_CFE", "subject"), QStringLiteral("Cupom editado"));
    EXPECT_EQ(ini("envio_CFE", "body"), QStringLiteral("linha 1\nlinha 2"));
    // UltimoAssunto follows the edited subject, as the template does.
    EXPECT_EQ(UltimoAssunto, QStringLiteral("Cupom editado"));
}

TEST_F(EmailTest, ServerRefusalClosesProgressThenShowsError)
{
    // In Fail mode the sink refuses the message, so delivery fails after the connection is made.
    TLocalSmtpSink sink(TLocalSmtpSink::Fail);
    ASSERT_TRUE(sink.Start());
    account(sink.Port());
    TProgressRecorder rec;
    answers_ << (sendForm("a@b", "x", "y"));
    MailEnviar(QStringLiteral("a@b"), QStringLiteral("x"), QStringLiteral("y"), QStringList());
    EXPECT_TRUE(dialogs_->LastText().startsWith(QStringLiteral("Erro ao enviar mensagem: "))) << dialogs_->LastText().toStdString();
    // The progress window is finished before the error text is shown, so finish is the last
    // recorded event.
    EXPECT_EQ(rec.log->events.last(), QStringLiteral("finish"));
    EXPECT_EQ(sink.MessageCount(), 0);
}

TEST_F(EmailTest, TlsModes)
{
    // mode sets what the sink offers; ssl and tls go into the account; trustCa chooses the CA
    // file; delivered is the expected outcome.
    struct Case { TLocalSmtpSink::Mode mode; bool ssl, tls, trustCa, delivered; };
    const Case cases[] = {
        {TLocalSmtpSink::StartTls, false, true, true, true},     // STARTTLS required and verified
        {TLocalSmtpSink::StartTls, false, false, true, true},    // offered: used
        {TLocalSmtpSink::Smtps, true, false, true, true},        // implicit TLS
        {TLocalSmtpSink::StartTls, false, false, false, false},  // unverifiable peer: no plain retry
        {TLocalSmtpSink::Plain, false, true, true, false},       // STARTTLS required, not offered
    };
    // Each case starts its own sink on a new port and rewrites the account. Apart from email.ini
    // and the CA file, cases share no state.
    for (const Case& c : cases) {
        TLocalSmtpSink sink(c.mode);
        ASSERT_TRUE(sink.Start());
        account(sink.Port(), c.ssl, c.tls);
        // Trusting the sink's own CA lets certificate checks pass. A path that does not exist
        // leaves the peer unverifiable, and the fourth case expects no fallback to plain text.
        MailSetCaFile(c.trustCa ? sink.CaFile() : QStringLiteral("/nonexistent-ca.pem"));
        // Cleared so LastText and the scripted answer belong to this case alone.
        dialogs_->Clear();
        answers_.clear();
        answers_ << (sendForm("a@b", QStringLiteral("Olá"), "y"));
        MailEnviar(QStringLiteral("a@b"), QStringLiteral("x"), QStringLiteral("y"), QStringList());
        // The streamed mode and flags name the failing case in the test output.
        EXPECT_EQ(sink.MessageCount(), c.delivered ? 1 : 0) << int(c.mode) << c.ssl << c.tls;
        EXPECT_EQ(dialogs_->LastText().startsWith(QStringLiteral("Erro ao enviar mensagem: ")), !c.delivered)
            << dialogs_->LastText().toStdString();
    }
}

TEST_F(EmailTest, HeaderInjectionIsRefused)
{
    // Calls the lower-level send and MIME builder directly, with no dialogs and no account.
    TBVMail m;
    m.From = QStringLiteral("a@b.com");
    // A recipient carrying CR LF and a second header line. The send must be refused with an error
    // that contains inválido.
    m.Recipients = QStringList{QStringLiteral("x@y.com\r\nBcc: z@w.com")};
    QString error;
    EXPECT_FALSE(MailSmtpSend(m, error));
    EXPECT_TRUE(error.contains(QStringLiteral("inválido")));
    m.Recipients = QStringList{QStringLiteral("x@y.com")};
    // The same text in the subject is not refused. The built MIME must not contain it as a header
    // line of its own.
    m.Subject = QStringLiteral("a\r\nBcc: z@w.com");
    const QByteArray mime = MailBuildMime(m);
    EXPECT_FALSE(mime.contains("\r\nBcc:"));
}

TEST_F(EmailTest, RealSettingsWindow)
{
    // Drops the script and uses real widgets, so the settings window runs modally and the
    // WhenModal callback drives it.
    SetFormPadraoScript(nullptr);
    useRealForms();
    // Only the password is saved. The port field must still show the 587 preset.
    IniSaveString("email.ini", "email", "senha", EncryptDouble("abc"));
    bool seen = false;
    WhenModal([&](QWidget* w) {
        auto* porta = w->findChild<QLineEdit*>(QStringLiteral("edporta"));
        auto* senha = w->findChild<QLineEdit*>(QStringLiteral("edsenha"));
        ASSERT_TRUE(porta && senha);
        EXPECT_EQ(porta->text(), QStringLiteral("587"));
        EXPECT_EQ(senha->echoMode(), QLineEdit::Password);
        EXPECT_EQ(senha->text(), QStringLiteral("abc"));
        int pos = 0;
        QString typed = QStringLiteral("58a");
        // The port field's validator must not accept letters, so 58a is not Acceptable.
        EXPECT_NE(porta->validator()->validate(typed, pos), QValidator::Acceptable);
        seen = true;
        // F2 confirms this window. The saved port and the re-enciphered password must match what
        // it showed.
        SendKey(w, Qt::Key_F2);
    });
    MailConfigura();
    EXPECT_TRUE(seen);
    EXPECT_EQ(ini("email", "porta"), QStringLiteral("587"));
    EXPECT_EQ(DecryptDouble(ini("email", "senha")), QStringLiteral("abc"));
}
