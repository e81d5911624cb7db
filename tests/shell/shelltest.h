#pragma once
// Support of the shell tests: real windows driven by key events, modal windows answered by timers.
#include "libDialogSeam.h"
#include "libForms.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// The texts of the recorded requests of one kind.
inline QStringList TextsOf(const TBVScriptedDialogProvider& p, TDialogKind kind)
{
    QStringList out;
    for (const TDialogRequest& r : p.Requests())
        if (r.kind == kind) out << r.text;
    return out;
}

// Records messages like the scripted provider, but lets the code-built windows show for real.
class TRealFormsProvider : public TBVScriptedDialogProvider {
public:
    bool Scripted() const override { return false; }
};

class ShellTest : public MercatorTest {
protected:
    void SetUp() override
    {
        MercatorTest::SetUp();
        FormsInstall();
        SetFormPadraoScript(nullptr);
        ProgressLogClear();
    }
    void TearDown() override
    {
        SetFormPadraoScript(nullptr);
        SetScreenEditAllowedHook(nullptr);
        MercatorTest::TearDown();
    }
    // Real code-built windows; messages recorded in the returned provider.
    std::shared_ptr<TRealFormsProvider> useRealForms()
    {
        auto p = std::make_shared<TRealFormsProvider>();
        SetDialogProvider(p);
        return p;
    }
};

// Runs fn once on the next modal window that is shown (the one on top of the modal stack that differs
// from 'except'); gives up after timeoutMs.
inline void WhenModal(std::function<void(QWidget*)> fn, QWidget* except = nullptr, int timeoutMs = 5000)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, fn, except, timeoutMs] {
        QWidget* w = QApplication::activeModalWidget();
        bool ready = w && w != except && w->isVisible();
        if (ready && !w->isActiveWindow()) {
            w->activateWindow();
            QApplication::setActiveWindow(w);
            ready = w->isActiveWindow();
        }
        if (!ready && clock->elapsed() < timeoutMs) return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (ready) fn(w);
    });
    timer->start();
}

// Sends a key press and release to the window's focus widget (or the window), the text given
// explicitly so that accented characters travel too.
inline void SendKey(QWidget* window, int key, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier,
                    bool press = true, bool release = true)
{
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != window->window()) target = window;
    if (press) {
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(target, &e);
    }
    target = QApplication::focusWidget();
    if (!target || target->window() != window->window()) target = window;
    if (release) {
        QKeyEvent e(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(target, &e);
    }
}

inline void TypeText(QWidget* window, const QString& text)
{
    for (const QChar c : text) SendKey(window, c.unicode() < 128 ? c.toUpper().unicode() : 0, QString(c));
}
