#include "libDialogSeam.h"

#include "libtrace.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace {
std::mutex gProviderMutex;
std::shared_ptr<TBVDialogProvider> gProvider = std::make_shared<TBVScriptedDialogProvider>();
}

QVariant TBVScriptedDialogProvider::Ask(const TDialogRequest& request)
{
    std::lock_guard lock(m_);
    requests_.append(request);
    if (request.kind == TDialogKind::Error || request.kind == TDialogKind::Warning || request.kind == TDialogKind::Info)
        return QVariant();
    if (answers_.empty()) return request.defaultAnswer;
    QVariant a = answers_.front();
    answers_.pop_front();
    return a;
}

void TBVScriptedDialogProvider::Queue(const QVariant& answer)
{
    std::lock_guard lock(m_);
    answers_.push_back(answer);
}

QList<TDialogRequest> TBVScriptedDialogProvider::Requests() const
{
    std::lock_guard lock(m_);
    return requests_;
}

QStringList TBVScriptedDialogProvider::Texts() const
{
    std::lock_guard lock(m_);
    QStringList out;
    for (const auto& r : requests_) out << r.text;
    return out;
}

QString TBVScriptedDialogProvider::LastText() const
{
    std::lock_guard lock(m_);
    return requests_.isEmpty() ? QString() : requests_.last().text;
}

void TBVScriptedDialogProvider::Clear()
{
    std::lock_guard lock(m_);
    requests_.clear();
    answers_.clear();
}

void SetDialogProvider(std::shared_ptr<TBVDialogProvider> provider)
{
    std::lock_guard lock(gProviderMutex);
    gProvider = provider ? std::move(provider) : std::make_shared<TBVScriptedDialogProvider>();
}

std::shared_ptr<TBVDialogProvider> DialogProvider()
{
    std::lock_guard lock(gProviderMutex);
    return gProvider;
}

QVariant DialogAsk(const TDialogRequest& request)
{
    auto provider = DialogProvider();
    QCoreApplication* app = QCoreApplication::instance();
    if (provider->Scripted() || !app || QThread::currentThread() == app->thread())
        return provider->Ask(request);
    // A person answers on the main thread only.
    QVariant answer;
    QMetaObject::invokeMethod(app, [&] { answer = provider->Ask(request); }, Qt::BlockingQueuedConnection);
    return answer;
}

namespace {
void message(TDialogKind kind, const QString& text, const QString& mark, const QString& sound = QString())
{
    TDialogRequest r;
    r.kind = kind;
    r.text = text;
    r.sound = sound;
    DialogAsk(r);
    TraceMessage(QString(), QString(), QString(), mark + text);
}
bool question(TDialogKind kind, const QString& text, const QString& sound = QString())
{
    TDialogRequest r;
    r.kind = kind;
    r.text = text;
    r.sound = sound;
    r.defaultAnswer = false;
    const bool yes = DialogAsk(r).toBool();
    TraceMessage(QString(), QString(), QString(), QStringLiteral("MENSAGEM DE INTERROGAÇÃO: ") + text);
    return yes;
}
}

void DialogError(const QString& text) { message(TDialogKind::Error, text, QStringLiteral("MENSAGEM DE ERRO: ")); }
void DialogWarning(const QString& text) { message(TDialogKind::Warning, text, QStringLiteral("MENSAGEM DE AVISO: ")); }
void DialogInfo(const QString& text) { message(TDialogKind::Info, text, QStringLiteral("MENSAGEM DE INFORMAÇÃO: ")); }
bool DialogQuestion(const QString& text) { return question(TDialogKind::Question, text); }
bool DialogQuestionWarn(const QString& text) { return question(TDialogKind::QuestionWarn, text); }
