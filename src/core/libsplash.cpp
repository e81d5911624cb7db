/*
 * Shows a splash picture and later removes it, holding the one window in a file-level pointer that
 * splash_shown reports on. splash_start takes the first picture found in the images folder;
 * splash_finish closes and frees it, and does nothing when none is shown.
 */
#include "libsplash.h"

#include "libfiles.h"
#include "libtrace.h"

#include <QApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QSplashScreen>

namespace {
QSplashScreen* gSplash = nullptr;
}

void splash_start()
{
    guardedNoDepth([] {
        QString file;
        for (const char* name : {"splash.jpg", "splash.jpeg", "splash.gif", "splash.png"}) {
            const QString p = FileDirImagens() + QLatin1String(name);
            if (QFileInfo(p).isFile()) { file = p; break; }
        }
        if (file.isEmpty()) return;
        QPixmap pix(file);
        if (pix.isNull()) return;
        gSplash = new QSplashScreen(pix, Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
        gSplash->setAttribute(Qt::WA_TranslucentBackground, pix.hasAlphaChannel());
        gSplash->show();
        gSplash->repaint();
        // Processing events lets the picture appear now, before control returns to the caller.
        QApplication::processEvents();
    });
}

void splash_finish()
{
    guardedNoDepth([] {
        if (!gSplash) return;
        gSplash->close();
        delete gSplash;
        gSplash = nullptr;
    });
}

bool splash_shown() { return gSplash != nullptr; }
