#pragma once
// The one seam through which the program talks to the user. The standard dialogs below hand a
// request to the current provider: the GUI provider shows Qt dialogs; the scripted provider (tests,
// the services mode, web threads) records every request and answers from a queue prepared by the
// caller, or with the request's default answer. Business code never builds a message box itself.
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <deque>

enum class TDialogKind {
    Error,
    Warning,
    Info,
    Question,
    QuestionWarn,
    Input,   // a prompt or a code-built form: answers a QVariantMap of values, or an invalid QVariant (cancel)
};

struct TDialogRequest {
    TDialogKind kind = TDialogKind::Info;
    QString caption;          // window caption (empty: the kind's own)
    QString text;             // message or prompt text
    QString name;             // identifies a form or prompt ("TFormConexao", "DialogInputInt" ...)
    QVariantMap values;       // initial values of a form's controls, by control name
    QVariant defaultAnswer;   // what a provider with nothing scripted answers
    QString sound;            // name of the sound the dialog plays, if any
};

class TBVDialogProvider {
public:
    virtual ~TBVDialogProvider() = default;
    // Messages answer an invalid QVariant; questions a bool; inputs a QVariantMap or invalid (cancel).
    virtual QVariant Ask(const TDialogRequest& request) = 0;
    // True when the provider may not block on a person (tests, services mode).
    virtual bool Scripted() const { return false; }
};

// Records every request and answers from a queue; with an empty queue it answers the default.
class TBVScriptedDialogProvider : public TBVDialogProvider {
public:
    QVariant Ask(const TDialogRequest& request) override;
    bool Scripted() const override { return true; }

    void Queue(const QVariant& answer);          // true/false for questions, QVariantMap for inputs
    void QueueCancel() { Queue(QVariant()); }
    QList<TDialogRequest> Requests() const;
    QStringList Texts() const;                   // the texts of all requests, in order
    QString LastText() const;
    void Clear();
private:
    mutable std::mutex m_;
    std::deque<QVariant> answers_;
    QList<TDialogRequest> requests_;
};

// The current provider (a scripted one until the program installs the GUI provider).
void SetDialogProvider(std::shared_ptr<TBVDialogProvider> provider);
std::shared_ptr<TBVDialogProvider> DialogProvider();
// Asks the current provider; from a thread other than the main thread a GUI request is carried to
// the main thread and awaited there.
QVariant DialogAsk(const TDialogRequest& request);

// The standard messages. Each records its text in the trace log ("MENSAGEM DE ERRO: " ...).
void DialogError(const QString& text);
void DialogWarning(const QString& text);
void DialogInfo(const QString& text);
bool DialogQuestion(const QString& text);
bool DialogQuestionWarn(const QString& text);
