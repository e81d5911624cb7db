/*
 * Lets the user configure an SMTP account, compose a plain-text message and send it through
 * libcurl. The account lives in the "email" section of email.ini, with the password stored through
 * EncryptDouble. mailSend makes sure that account is complete, opening the configuration form once
 * if it is not. It then runs the compose form, which copies the account and the typed text into a
 * TBVMail, and checks the attachments. MailBuildMime turns the TBVMail into message bytes and
 * MailSmtpSend uploads them. The last subject and body typed are kept in two globals, which the
 * template form of MailEnviar writes back to its own ini section.
 */
#include "libEmail.h"

#include "libDialogSeam.h"
#include "libProgress.h"
#include "libcrypt.h"
#include "libinifile.h"
#include "libtrace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QUrl>
#include <QUuid>

#include <curl/curl.h>

#include <mutex>

// Filled by mailSend's Remember guard on every exit once the compose form exists, so they hold the
// typed text even after a cancel.
QString UltimoAssunto;
QString UltimaMensagem;

namespace {

// Unit name passed to every guardedNoDepthUnit call in this file.
constexpr const char* kUnit = "libemail";
const QString kIni = QStringLiteral("email.ini");
const QString kAccount = QStringLiteral("email");

// Reads one key of the account section of email.ini, with def as the default.
QString account(const char* key, const QString& def = QString())
{
    return IniLoadString(kIni, kAccount, QString::fromLatin1(key), def);
}

// Guards gCaFile, which MailSetCaFile writes and MailSmtpSend copies before each sending.
std::mutex gCaMutex;
QString gCaFile;

// ---- MIME -------------------------------------------------------------------------------------

bool isAscii(const QString& s)
{
    // Only printable ASCII (32 to 126) and tab pass, so an empty string counts as ASCII and DEL
    // does not.
    for (QChar c : s)
        if (c.unicode() > 126 || (c.unicode() < 32 && c != QLatin1Char('\t'))) return false;
    return true;
}

// RFC 2047 encoded words (B encoding, UTF-8), each at most 75 characters, never splitting a
// character; plain ASCII text without control characters stays as it is.
QByteArray encodeWords(const QString& text)
{
    // Non-ASCII text is split into chunks of whole UTF-8 characters, and each chunk becomes its
    // own encoded word.
    if (isAscii(text)) return text.toUtf8();
    QList<QByteArray> words;
    QByteArray chunk;
    auto flush = [&] {
        if (!chunk.isEmpty()) words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString ch = text.at(i);
        // A surrogate pair is taken as one character so its UTF-8 bytes are never split across two
        // words.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) ch += text.at(++i);
        QByteArray bytes = ch.toUtf8();
        if (bytes == "\r" || bytes == "\n") bytes = " ";   // a header holds one line
        // Base64 length is ceil(n/3)*4, and the 12 is the "=?UTF-8?B?" and "?=" wrapper, so a word
        // stays within 75 characters. A chunk of 45 bytes gives 60 characters and fits; a 46th
        // byte would give 64, which exceeds 63 and flushes first.
        if ((chunk.size() + bytes.size() + 2) / 3 * 4 > 75 - 12) flush();
        chunk += bytes;
    }
    flush();
    // Words are joined by CRLF plus a space, which folds the header onto continuation lines.
    return words.join("\r\n ");
}

// An address for the SMTP commands and the headers: no line breaks, no angle brackets.
QByteArray checkedAddress(const QString& address)
{
    // Trimmed first; an address that is empty, holds a line break, an angle bracket or a space, or
    // lacks "@" fails through RaiseError.
    const QString a = address.trimmed();
    if (a.isEmpty() || a.contains(QLatin1Char('\r')) || a.contains(QLatin1Char('\n')) || a.contains(QLatin1Char('<'))
        || a.contains(QLatin1Char('>')) || a.contains(QLatin1Char(' ')) || !a.contains(QLatin1Char('@')))
        RaiseError(QStringLiteral("endereço de e-mail inválido: \"%1\"").arg(a));
    return a.toUtf8();
}

// Lines of at most 76 characters, each ending in CRLF. Empty data gives empty output, and 100
// bytes give 136 characters, split into lines of 76 and 60.
QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray b = data.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < b.size(); i += 76) out += b.mid(i, 76) + "\r\n";
    return out;
}

// A quoted plain value is used when the name needs no escaping; otherwise the name is
// percent-encoded UTF-8 in the starred form.
QByteArray fileNameParams(const char* param, const QString& name)
{
    if (isAscii(name) && !name.contains(QLatin1Char('"')) && !name.contains(QLatin1Char('\\')))
        return QByteArray(param) + "=\"" + name.toUtf8() + "\"";
    // RFC 2231 for names outside plain ASCII.
    return QByteArray(param) + "*=UTF-8''" + QUrl::toPercentEncoding(name);
}

// ---- SMTP over libcurl ------------------------------------------------------------------------

struct TUpload {
    // The finished message and how many of its bytes libcurl has already read.
    QByteArray data;
    qsizetype pos = 0;
};

size_t readThunk(char* buf, size_t size, size_t nitems, void* ud)
{
    auto* u = static_cast<TUpload*>(ud);
    // Copies as much as libcurl's buffer holds from pos onward; returning 0 at the end finishes
    // the upload.
    const size_t n = std::min(size * nitems, size_t(u->data.size() - u->pos));
    memcpy(buf, u->data.constData() + u->pos, n);
    u->pos += qsizetype(n);
    return n;
}

}   // namespace

// Headers come first, in this order: From, To, Subject, Date, Message-ID, MIME-Version. The body
// follows as one base64 text part, wrapped in multipart/mixed only when there are attachments.
QByteArray MailBuildMime(const TBVMail& mail)
{
    QByteArray m;
    const QByteArray from = checkedAddress(mail.From);
    if (mail.FromName.trimmed().isEmpty()) m += "From: <" + from + ">\r\n";
    else m += "From: " + encodeWords(mail.FromName.trimmed()) + " <" + from + ">\r\n";
    QList<QByteArray> to;
    // Each recipient is checked separately, so one bad address stops the whole message; an empty
    // list yields a bare "To: " header.
    for (const QString& r : mail.Recipients) to << "<" + checkedAddress(r) + ">";
    m += "To: " + to.join(", ") + "\r\n";
    m += "Subject: " + encodeWords(mail.Subject) + "\r\n";
    const QDateTime now = QDateTime::currentDateTime();
    // Offset in minutes, so -180 is written as "-0300". The C locale keeps day and month names in
    // English whatever the system language.
    const int offset = now.offsetFromUtc() / 60;
    m += "Date: " + QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")).toLatin1()
         + QStringLiteral("%1%2%3").arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0')).arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0')).toLatin1()
         + "\r\n";
    // checkedAddress guarantees an "@", so the domain is everything after it.
    const QByteArray domain = from.mid(from.indexOf('@') + 1);
    m += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@" + domain + ">\r\n";
    m += "MIME-Version: 1.0\r\n";
    const QByteArray type = mail.IsHTML ? "text/html" : "text/plain";
    const QByteArray textPart = "Content-Type: " + type + "; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                                + base64Lines(mail.Body.toUtf8());
    if (mail.Attachments.isEmpty()) return m + textPart;

    // A fresh UUID per message keeps the boundary from appearing in the base64 content.
    const QByteArray boundary = "=_mercator_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    m += "--" + boundary + "\r\n" + textPart;
    for (const QString& path : mail.Attachments) {
        QFile f(path);
        // An unreadable attachment fails the whole build rather than being skipped.
        if (!f.open(QIODevice::ReadOnly)) RaiseError(QStringLiteral("não foi possível ler o anexo \"%1\"").arg(path));
        const QString name = QFileInfo(path).fileName();
        m += "--" + boundary + "\r\n";
        m += "Content-Type: application/octet-stream; " + fileNameParams("name", name) + "\r\n";
        m += "Content-Disposition: attachment; " + fileNameParams("filename", name) + "\r\n";
        m += "Content-Transfer-Encoding: base64\r\n\r\n";
        m += base64Lines(f.readAll());
    }
    m += "--" + boundary + "--\r\n";
    return m;
}

// An empty file leaves libcurl with its default CA bundle.
void MailSetCaFile(const QString& file)
{
    std::lock_guard lock(gCaMutex);
    gCaFile = file;
}

// Returns true once libcurl reports success. Otherwise it returns false with the reason in error,
// and exceptions thrown by the checks are turned into that message as well.
bool MailSmtpSend(const TBVMail& mail, QString& error)
{
    error.clear();
    try {
        if (mail.Recipients.isEmpty()) RaiseError(QStringLiteral("nenhum destinatário foi informado"));
        QUrl u;
        // SetSSL selects smtps, where TLS starts with the connection; smtp leaves TLS to STARTTLS.
        u.setScheme(mail.SetSSL ? QStringLiteral("smtps") : QStringLiteral("smtp"));
        u.setHost(mail.Host.trimmed(), QUrl::StrictMode);
        // An empty port keeps the scheme's default, while text like "0", "70000" or "25a" is
        // rejected.
        if (!mail.Port.trimmed().isEmpty()) {
            bool ok = false;
            const int port = mail.Port.trimmed().toInt(&ok);
            if (!ok || port <= 0 || port > 65535) RaiseError(QStringLiteral("porta SMTP inválida: %1").arg(mail.Port));
            u.setPort(port);
        }
        if (!u.isValid() || u.host().isEmpty()) RaiseError(QStringLiteral("servidor SMTP inválido: \"%1\"").arg(mail.Host));
        const QByteArray url = u.toEncoded();
        const QByteArray from = "<" + checkedAddress(mail.From) + ">";
        // Built before libcurl starts, so a bad address or an unreadable attachment stops the
        // sending before any connection is made.
        TUpload upload{MailBuildMime(mail)};

        // Called on each sending, before the handle is created.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> c(curl_easy_init(), &curl_easy_cleanup);
        if (!c) RaiseError(QStringLiteral("não foi possível iniciar o cliente SMTP"));
        CURL* h = c.get();
        char errbuf[CURL_ERROR_SIZE] = {0};
        curl_slist* rcpt = nullptr;
        // Checked again here because the envelope uses its own recipient list, separate from the
        // To header.
        for (const QString& r : mail.Recipients) rcpt = curl_slist_append(rcpt, ("<" + checkedAddress(r) + ">").constData());
        std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcptGuard(rcpt, &curl_slist_free_all);
        const QByteArray user = mail.Username.toUtf8(), pass = mail.Password.toUtf8();
        QByteArray ca;
        {
            std::lock_guard lock(gCaMutex);
            // Copied under the lock so a concurrent MailSetCaFile cannot change the path while
            // libcurl uses it.
            ca = QFile::encodeName(gCaFile);
        }
        curl_easy_setopt(h, CURLOPT_URL, url.constData());
        // Restricts the handle to the two SMTP schemes this function builds.
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        // Keeps libcurl from using signals for timeouts, which matters outside the main thread.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 15L);
        // With the line below, the transfer is aborted after 30 seconds below 1024 bytes per
        // second.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1024L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
        // Implicit TLS for "ssl"; STARTTLS required for "tls"; otherwise STARTTLS whenever offered.
        // A TLS failure is never retried in plain text, and the peer is always verified.
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(mail.SetSSL || mail.SetTLS ? CURLUSESSL_ALL : CURLUSESSL_TRY));
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!ca.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
        // Credentials are sent only when a username is set; the password alone is ignored.
        if (!user.isEmpty()) {
            curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(h, CURLOPT_PASSWORD, pass.constData());
        }
        curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
        curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &readThunk);
        curl_easy_setopt(h, CURLOPT_READDATA, &upload);
        // Declares the exact upload size, which must match what readThunk supplies.
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));
        const CURLcode rc = curl_easy_perform(h);
        if (rc != CURLE_OK) {
            // The error buffer holds libcurl's detailed text when filled; otherwise the generic
            // text for the code is used.
            error = errbuf[0] ? QString::fromUtf8(errbuf) : QString::fromUtf8(curl_easy_strerror(rc));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        error = ExceptionMessage(e);
        return false;
    }
}

// ---- TFormEmail -------------------------------------------------------------------------------

bool TFormEmail::ValidForm()
{
    // Accepts every input as it stands, so addresses, host and port are only checked when sending.
    return guardedNoDepthUnit(kUnit, false, [&] { return true; });
}

void TFormEmail::CreateControls()
{
    // Configuration mode shows and loads the account fields; compose mode shows recipient, subject
    // and message.
    guardedNoDepthUnit(kUnit, [&] {
        if (Configurar) {
            FormAddControl(QStringLiteral("edmail"), QStringLiteral("Meu e-mail:"), 1, QString(), QStringLiteral("TEdit"));
            FormAddControl(QStringLiteral("ednome"), QStringLiteral("Meu nome:"), 2, QString(), QStringLiteral("TEdit"));
            FormAddControl(QStringLiteral("edhost"), QStringLiteral("Host SMTP:"), 1, QString(), QStringLiteral("TEdit"));
            // Only digits can be typed; an empty port is still allowed and falls back to the
            // scheme default when sending.
            if (auto* porta = qobject_cast<QLineEdit*>(
                    FormAddControl(QStringLiteral("edporta"), QStringLiteral("Porta:"), 2, QString(), QStringLiteral("TEdit"))))
                porta->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), porta));
            FormAddControl(QStringLiteral("edusuario"), QStringLiteral("Usuário:"), 1, QString(), QStringLiteral("TEdit"));
            FormAddControl(QStringLiteral("edsenha"), QStringLiteral("Senha:"), 2, QStringLiteral("PASSWORD;"), QStringLiteral("TEdit"));
            FormAddControl(QStringLiteral("ckssl"), QStringLiteral("Usar SSL:"), 1, QString(), QStringLiteral("TCheckBox"));
            FormAddControl(QStringLiteral("cktls"), QStringLiteral("Usar TLS:"), 2, QString(), QStringLiteral("TCheckBox"));
            SetValue(QStringLiteral("edmail"), account("email"));
            SetValue(QStringLiteral("ednome"), account("nome"));
            SetValue(QStringLiteral("edhost"), account("smtp"));
            SetValue(QStringLiteral("edporta"), account("porta", QStringLiteral("587")));
            SetValue(QStringLiteral("edusuario"), account("usuario"));
            // The stored password is decrypted for display and encrypted again by Confirmed.
            SetValue(QStringLiteral("edsenha"), DecryptDouble(account("senha")));
            SetValue(QStringLiteral("ckssl"), IniLoadBool(kIni, kAccount, QStringLiteral("ssl"), false));
            SetValue(QStringLiteral("cktls"), IniLoadBool(kIni, kAccount, QStringLiteral("tls"), false));
        } else {
            FormAddControl(QStringLiteral("eddest"), QStringLiteral("E-mail destinatário:"), 1, QString(), QStringLiteral("TEdit"));
            FormAddControl(QStringLiteral("edsubj"), QStringLiteral("Assunto:"), 2, QString(), QStringLiteral("TEdit"));
            if (QWidget* memo = FormAddControl(QStringLiteral("memens"), QStringLiteral("Mensagem:"), 0, QString(), QStringLiteral("TMemo"))) {
                memo->setMinimumHeight(200);
                // The row grows by 100 pixels to make room for the 200-pixel memo.
                if (QWidget* row = memo->parentWidget()) row->resize(row->width(), 200 + row->height() - 100);
            }
            SetValue(QStringLiteral("eddest"), Destinatario);
            SetValue(QStringLiteral("edsubj"), Assunto);
            SetValue(QStringLiteral("memens"), Mensagem);
        }
    });
}

void TFormEmail::Confirmed()
{
    // Configuration mode only saves the fields back to email.ini.
    if (Configurar) {
        IniSaveString(kIni, kAccount, QStringLiteral("email"), GetValueStr(QStringLiteral("edmail")));
        IniSaveString(kIni, kAccount, QStringLiteral("nome"), GetValueStr(QStringLiteral("ednome")));
        IniSaveString(kIni, kAccount, QStringLiteral("smtp"), GetValueStr(QStringLiteral("edhost")));
        IniSaveString(kIni, kAccount, QStringLiteral("porta"), GetValueStr(QStringLiteral("edporta")));
        IniSaveString(kIni, kAccount, QStringLiteral("usuario"), GetValueStr(QStringLiteral("edusuario")));
        IniSaveString(kIni, kAccount, QStringLiteral("senha"), EncryptDouble(GetValueStr(QStringLiteral("edsenha"))));
        IniSaveBool(kIni, kAccount, QStringLiteral("ssl"), GetValueBool(QStringLiteral("ckssl")));
        IniSaveBool(kIni, kAccount, QStringLiteral("tls"), GetValueBool(QStringLiteral("cktls")));
        return;
    }
    // Kept first so the typed text survives even when no TBVMail was attached.
    Assunto = GetValueStr(QStringLiteral("edsubj"));
    Mensagem = GetValueStr(QStringLiteral("memens"));
    if (!Mail) return;
    // The account is read again from email.ini, not from the form, because the compose form has no
    // account fields.
    Mail->From = account("email");
    Mail->FromName = account("nome");
    Mail->Host = account("smtp");
    Mail->Port = account("porta");
    Mail->Username = account("usuario");
    Mail->Password = DecryptDouble(account("senha"));
    Mail->SetSSL = IniLoadBool(kIni, kAccount, QStringLiteral("ssl"), false);
    Mail->SetTLS = IniLoadBool(kIni, kAccount, QStringLiteral("tls"), false);
    Mail->Subject = GetValueStr(QStringLiteral("edsubj"));
    // The recipient field becomes a single recipient, so several addresses in it are not split.
    Mail->Recipients = QStringList{GetValueStr(QStringLiteral("eddest"))};
    Mail->IsHTML = false;
    Mail->Body = GetValueStr(QStringLiteral("memens"));
    Mail->AltBody = Mail->Body;
}

void TFormEmail::Canceled()
{
    // In compose mode a cancel still keeps the typed subject and message for mailSend's Remember
    // guard.
    if (Configurar) return;
    Assunto = GetValueStr(QStringLiteral("edsubj"));
    Mensagem = GetValueStr(QStringLiteral("memens"));
}

bool TFormEmail::Execute()
{
    DialogName = QStringLiteral("TFormEmail");
    ExecuteForm(Configurar ? QStringLiteral("Configuração de E-mail") : QStringLiteral("Envio de E-mail"), 500, false, false);
    // FormConfirmed tells whether Confirmed ran.
    return FormConfirmed;
}

// ---- Operations -------------------------------------------------------------------------------

bool EmailConfigurado()
{
    // Sender name, SSL and TLS are optional; the other five keys must all be non-blank.
    return guardedNoDepthUnit(kUnit, false, [&] {
        for (const char* key : {"email", "smtp", "porta", "usuario", "senha"})
            if (account(key).trimmed().isEmpty()) return false;
        return true;
    });
}

void MailConfigura()
{
    guardedNoDepthUnit(kUnit, [&] {
        TFormEmail f;
        f.Configurar = true;
        f.Execute();
    });
}

namespace {
// The sending of both forms; true when the sending dialog ran.
bool mailSend(const QString& Destinatario, const QString& Assunto, const QString& Mensagem, const QStringList& Anexos)
{
    // An incomplete account gets one chance through the configuration form. If it is still
    // incomplete, false is returned and the template overload saves nothing.
    if (!EmailConfigurado()) {
        DialogWarning(QStringLiteral("Você ainda não configurou sua conta de e-mail. A seguir será aberta a tela de configuração, faça a configuração antes do envio!"));
        MailConfigura();
    }
    if (!EmailConfigurado()) {
        DialogError(QStringLiteral("A configuração da conta de e-mail não foi realizada, interrompendo a operação!"));
        return false;
    }
    TBVMail mail;
    TFormEmail f;
    f.Configurar = false;
    f.Mail = &mail;
    f.Destinatario = Destinatario;
    f.Assunto = Assunto;
    f.Mensagem = Mensagem;
    // Its destructor copies the form's subject and message into the globals on every exit from
    // here on, including a cancel and an exception.
    struct Remember {
        TFormEmail& f;
        ~Remember()
        {
            UltimoAssunto = f.Assunto;
            UltimaMensagem = f.Mensagem;
        }
    } remember{f};
    // A cancel still counts as the dialog having run, so the template text is saved.
    if (!f.Execute()) return true;

    // A missing attachment is named before anything is sent.
    for (const QString& a : Anexos) {
        // Blank entries are skipped silently. For each missing file the user is asked, and
        // declining ends without sending.
        if (a.trimmed().isEmpty() || QFileInfo(a).isFile()) continue;
        if (!DialogQuestionWarn(QStringLiteral("O anexo \"") + a + QStringLiteral("\" não foi encontrado. Enviar mesmo assim?")))
            return true;
    }
    QString error;
    bool sent = false;
    {
        TBVProgressScope progress(QStringLiteral("Envio de e-mail"), true, 100);
        progress.status(QStringLiteral("Criando e-mail..."), 75);
        for (const QString& a : Anexos)
            if (QFileInfo(a).isFile()) mail.Attachments << a;
        progress.status(QStringLiteral("Enviando..."), 80);
        // Lets the progress window repaint before the blocking send.
        QCoreApplication::processEvents();
        sent = MailSmtpSend(mail, error);
        progress.finish();
    }
    if (sent) DialogInfo(QStringLiteral("Mensagem enviada com sucesso!"));
    else DialogError(QStringLiteral("Erro ao enviar mensagem: ") + error);
    return true;
}
}   // namespace

void MailEnviar(const QString& Destinatario, const QString& Assunto, const QString& Mensagem, const QStringList& Anexos)
{
    // The caller gets no result; success or failure is shown in a dialog.
    guardedNoDepthUnit(kUnit, [&] { mailSend(Destinatario, Assunto, Mensagem, Anexos); });
}

void MailEnviar(const QString& Destinatario, const QString& Modelo, const QStringList& Anexos)
{
    guardedNoDepthUnit(kUnit, [&] {
        // The template lives in its own section of email.ini; Modelo "pedido" reads and writes the
        // section "envio_pedido".
        const QString section = QStringLiteral("envio_") + Modelo;
        const QString subject = IniLoadString(kIni, section, QStringLiteral("subject"), QString());
        const QString body = IniLoadString(kIni, section, QStringLiteral("body"), QString());
        // Whatever the user last typed becomes the template, even after a cancel or a failed send.
        if (mailSend(Destinatario, subject, body, Anexos)) {
            IniSaveString(kIni, section, QStringLiteral("subject"), UltimoAssunto);
            IniSaveString(kIni, section, QStringLiteral("body"), UltimaMensagem);
        }
    });
}
