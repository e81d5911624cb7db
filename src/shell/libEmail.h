#pragma once
// E-mail from the workstation's SMTP account ("Configura/email.ini", section "email"), with the
// last-used subject and text of each kind of mail in sections "envio_" + template name.
#include "libForms.h"

#include <QString>
#include <QStringList>

// The message handed to the SMTP client.
struct TBVMail {
    QString From;        // sender address
    QString FromName;    // sender display name
    QString Host;
    QString Port;
    QString Username;
    QString Password;
    bool SetSSL = false;   // implicit TLS (smtps)
    bool SetTLS = false;   // STARTTLS required
    QString Subject;
    QStringList Recipients;
    bool IsHTML = false;
    QString Body;
    QString AltBody;
    QStringList Attachments;   // files, each sent with the disposition "attachment"
};

// Builds the MIME text of a message (headers encoded per RFC 2047, a UTF-8 text/plain body).
QByteArray MailBuildMime(const TBVMail& mail);
// Sends over SMTP: "ssl" implicit TLS, "tls" STARTTLS required, neither: STARTTLS whenever the
// server offers it. The server's certificate is always verified. False with the failure's text.
bool MailSmtpSend(const TBVMail& mail, QString& error);
// A CA file trusted instead of the system's (tests with a throwaway certificate); empty: system.
void MailSetCaFile(const QString& file);

// The dialog of both uses: settings (Configurar) or sending.
class TFormEmail : public TFormPadrao {
public:
    bool Configurar = false;
    TBVMail* Mail = nullptr;   // filled on confirmation in sending mode; owned by the caller
    QString Destinatario;
    QString Assunto;
    QString Mensagem;

    bool Execute();
protected:
    bool ValidForm() override;
    void CreateControls() override;
    void Confirmed() override;
    void Canceled() override;
};

// The subject and text that the last sending dialog ended with.
extern QString UltimoAssunto;
extern QString UltimaMensagem;

bool EmailConfigurado();
void MailConfigura();
void MailEnviar(const QString& Destinatario, const QString& Modelo, const QStringList& Anexos);
void MailEnviar(const QString& Destinatario, const QString& Assunto, const QString& Mensagem, const QStringList& Anexos);
