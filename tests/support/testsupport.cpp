/*
 * Gives each test its own temporary install root, Brazilian formats, blocked and reset tracing and
 * a scripted dialog provider, and TearDown takes them down again; the file helpers resolve paths
 * under that root, so they depend on SetUp having run.
 */
#include "testsupport.h"

#include "libfiles.h"
#include "libformat.h"
#include "libtrace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void MercatorTest::SetUp()
{
    root_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(root_->isValid());
    FileDirInitRoot(root_->path() + QLatin1Char('/'));
    FormatSetBrazilian();
    TraceBlocked = true;
    TraceNoDialog = false;
    TraceReset();
    dialogs_ = std::make_shared<TBVScriptedDialogProvider>();
    SetDialogProvider(dialogs_);
}

void MercatorTest::TearDown()
{
    TraceBlocked = true;
    TraceReset();
    SetDialogProvider(nullptr);
    root_.reset();
}

QString MercatorTest::rootPath(const QString& rel) const { return root_->path() + QLatin1Char('/') + rel; }

void MercatorTest::writeFile(const QString& rel, const QByteArray& content) const
{
    const QString p = rootPath(rel);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

QByteArray MercatorTest::readFile(const QString& rel) const
{
    QFile f(rootPath(rel));
    // A missing or unreadable file reads as an empty array, so a test cannot tell it from an empty
    // file.
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

QString SharedDataDir() { return QStringLiteral(MERCATOR_SHARED_DIR "/data"); }
QString SourceDir() { return QStringLiteral(MERCATOR_SOURCE_DIR); }
