/*
 * Plays sound files from the sounds directory through a single QSoundEffect created on first use
 * and parented to the application. It records the last existing file it was asked for, so
 * SoundLoading can report whether that effect is still loading. Both entry points act only on the
 * application's main thread, and do nothing when no application exists.
 */
#include "libsounds.h"

#include "libfiles.h"
#include "libtrace.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>

namespace {
QString gLast;
QSoundEffect* effect()
{
    static QSoundEffect* e = [] {
        auto* s = new QSoundEffect(QCoreApplication::instance());
        return s;
    }();
    return e;
}
}

void snd_play(const QString& fileName)
{
    guardedNoDepth([&] {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread()) return;   // sounds belong to the main thread
        const QString path = FileDirSons() + fileName;
        if (fileName.isEmpty() || !QFileInfo(path).isFile()) return;
        gLast = fileName;
        QSoundEffect* e = effect();
        // Stopping before the source changes is what lets a new sound replace one still playing.
        e->stop();
        e->setSource(QUrl::fromLocalFile(path));
        e->play();
    });
}

QString SoundLastPlayed() { return gLast; }

bool SoundLoading()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() || gLast.isEmpty()) return false;
    const QSoundEffect::Status st = effect()->status();
    // Any status other than Ready or Error, such as Null or Loading, counts as still loading.
    return st != QSoundEffect::Ready && st != QSoundEffect::Error;
}
