/*
 * Routes every message and question through one replaceable provider, held in a mutex-guarded
 * shared pointer that starts as a scripted provider. DialogAsk works on its own copy of that
 * pointer, so swapping the provider during a call does not affect it. Off the main thread, a
 * non-scripted provider runs on the application thread while the caller blocks. The message and
 * question helpers build a request, ask, then write the text to the trace log.
 */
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
    // Messages take no queued answer, so a queue prepared by a test lines up with its questions
    // and inputs alone.
    if (request.kind == TDialogKind::Error || request.kind == TDialogKind::Warning || request.kind == TDialogKind::Info)
        return QVariant();
    // An empty queue gives false for questions (set in question()) and the request's own default
    // for inputs.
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
    // A null provider installs a fresh scripted one, so DialogProvider never yields null and
    // earlier recorded requests are dropped.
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
    // The lambda writes answer by reference, which holds because the blocking connection returns
    // only after the lambda has run on the main thread.
    QMetaObject::invokeMethod(app, [&] { answer = provider->Ask(request); }, Qt::BlockingQueuedConnection);
    return answer;
}

namespace {
void message(TDialogKind kind, const QString& text, const QString& mark, const char* sound, const char* routine)
{
    TDialogRequest r;
    r.kind = kind;
    r.text = text;
    r.name = QString::fromLatin1(routine);
    r.sound = QString::fromLatin1(sound);
    DialogAsk(r);
    TraceMessage(QStringLiteral("libdialogs"), QString(), QString::fromLatin1(routine), mark + text);
}
bool question(TDialogKind kind, const QString& text, const char* sound, const char* routine)
{
    TDialogRequest r;
    r.kind = kind;
    r.text = text;
    r.name = QString::fromLatin1(routine);
    r.sound = QString::fromLatin1(sound);
    // Without a scripted answer a question counts as no.
    r.defaultAnswer = false;
    const QVariant answer = DialogAsk(r);
    // A scripted answer may also be a map of values (a question with choices); it confirms.
    const bool yes = answer.typeId() == QMetaType::QVariantMap ? true : answer.toBool();
    TraceMessage(QStringLiteral("libdialogs"), QString(), QString::fromLatin1(routine),
                 QStringLiteral("MENSAGEM DE INTERROGAÇÃO: ") + text);
    return yes;
}
}

void DialogError(const QString& text)
{
    message(TDialogKind::Error, text, QStringLiteral("MENSAGEM DE ERRO: "), "error.wav", "DialogError");
}
void DialogWarning(const QString& text)
{
    message(TDialogKind::Warning, text, QStringLiteral("MENSAGEM DE AVISO: "), "warning.wav", "DialogWarning");
}
void DialogInfo(const QString& text)
{
    message(TDialogKind::Info, text, QStringLiteral("MENSAGEM DE INFORMAÇÃO: "), "info.wav", "DialogInfo");
}
bool DialogQuestion(const QString& text) { return question(TDialogKind::Question, text, "question.wav", "DialogQuestion"); }
bool DialogQuestionWarn(const QString& text)
{
    return question(TDialogKind::QuestionWarn, text, "warning.wav", "DialogQuestionWarn");
}
