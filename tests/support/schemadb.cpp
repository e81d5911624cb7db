/*
 * Builds a schema database once and hands each test its own copy of it. SchemaTemplatePath tries
 * only once per process: it reuses a file shared by the processes of one build, guarded by a lock
 * file, or builds one through the application's own database creation, with the file root,
 * database setting and dialog provider swapped and restored afterwards. SchemaDbTest::SetUp copies
 * the template into the test root and opens it with an embedded-engine manager; TearDown
 * disconnects and clears the database setting.
 */
#include "schemadb.h"

#include "firebirdtestdb.h"
#include "libApplication.h"
#include "libDialogSeam.h"
#include "libProgress.h"
#include "libfiles.h"
#include "libfirebird.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QLockFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
std::unique_ptr<QTemporaryDir> gTemplateDir;
QString gTemplatePath;
QString gTemplateError;
qint64 gTemplateMs = 0;
bool gTemplateTried = false;

// The template is shared by the test processes of one build: its name carries a digest of the
// scripts and of the test program (so a rebuild or a changed script makes a new one).
QString SharedTemplatePath()
{
    // The digest covers every script's name and contents in name order, plus the test program's
    // path and modification time; its first 16 hex characters name the file.
    QCryptographicHash h(QCryptographicHash::Sha1);
    const QDir source(SourceDir() + QStringLiteral("/data/SQL"));
    for (const QString& f : source.entryList(QDir::Files, QDir::Name)) {
        h.addData(f.toUtf8());
        QFile file(source.filePath(f));
        if (file.open(QIODevice::ReadOnly)) h.addData(file.readAll());
    }
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    h.addData(exe.absoluteFilePath().toUtf8());
    h.addData(QByteArray::number(exe.lastModified().toMSecsSinceEpoch()));
    return QDir::tempPath() + QStringLiteral("/mercator-schema-") + QString::fromLatin1(h.result().toHex().left(16))
           + QStringLiteral(".fdb");
}

void BuildTemplate();

void SharedTemplate()
{
    gTemplateTried = true;
    const QString shared = SharedTemplatePath();
    QLockFile lock(shared + QStringLiteral(".lock"));
    lock.setStaleLockTime(5 * 60 * 1000);
    // When the lock cannot be taken, a private template is built and nothing is shared.
    if (!lock.lock()) return BuildTemplate();
    // Another process has already published it.
    if (QFileInfo::exists(shared)) {
        gTemplatePath = shared;
        return;
    }
    BuildTemplate();
    // Build failed: gTemplateError holds the reason and nothing is published.
    if (gTemplatePath.isEmpty()) return;
    // Published under its final name only when whole.
    const QString partial = shared + QStringLiteral(".part");
    QFile::remove(partial);
    // Copy to .part, then rename, so other processes never see a half-written file; if either step
    // fails the private copy stays in use.
    if (QFile::copy(gTemplatePath, partial) && QFile::rename(partial, shared)) gTemplatePath = shared;
}

void BuildTemplate()
{
    gTemplateTried = true;
    // The private template lives in gTemplateDir for the rest of the process.
    gTemplateDir = std::make_unique<QTemporaryDir>();
    const QString root = gTemplateDir->path() + QStringLiteral("/root/");
    const QString savedRoot = FileDirRootPath();
    const QString savedDatabase = FirebirdDatabase;
    auto savedProvider = DialogProvider();
    auto provider = std::make_shared<TBVScriptedDialogProvider>();
    // The scripted provider collects the texts of dialogs the schema code shows; any collected
    // text counts as a failure below.
    SetDialogProvider(provider);

    FileDirInitRoot(root);
    const QDir source(SourceDir() + QStringLiteral("/data/SQL"));
    // The scripts are copied into the SQL folder of the temporary root.
    for (const QString& f : source.entryList(QDir::Files)) QFile::copy(source.filePath(f), FileDirSQL() + f);
    QFile marker(FileDirConfigura() + QStringLiteral("servidor.ini"));
    marker.open(QIODevice::WriteOnly);
    marker.close();
    const QString path = gTemplateDir->path() + QStringLiteral("/template.fdb");
    FirebirdDatabase = path;

    QElapsedTimer timer;
    timer.start();
    {
        TdmDados dm(nullptr, false);
        // The structure is built only when the file was made, on a new embedded manager, and the
        // connection is closed so the file can be copied.
        dm.CreateDatabase();
        if (dm.DatabaseCreated) {
            dm.DBManager = SchemaDbManager(path);
            dm.CreateStructure();
            dm.DBManager->Connection->Disconnect();
        }
    }
    gTemplateMs = timer.elapsed();

    if (!QFileInfo::exists(path))
        gTemplateError = QStringLiteral("the database file was not created");
    else if (!provider->Texts().isEmpty())
        gTemplateError = QStringLiteral("the schema reported: ") + provider->Texts().join(QStringLiteral(" | "));
    else
        gTemplatePath = path;

    // Restored whatever the outcome, so the globals are as before the build.
    FileDirInitRoot(savedRoot);
    FirebirdDatabase = savedDatabase;
    SetDialogProvider(savedProvider);
}
}  // namespace

void SchemaDbPrepareEngine() { FirebirdTestEnvironment(); }

QString SchemaTemplatePath()
{
    SchemaDbPrepareEngine();
    // Only the first call does the work; later calls return the same path, or empty after a
    // failure.
    if (!gTemplateTried) SharedTemplate();
    return gTemplatePath;
}

QString SchemaTemplateError() { return gTemplateError; }
qint64 SchemaTemplateBuildMs() { return gTemplateMs; }

std::unique_ptr<TBVDBManager> SchemaDbManager(const QString& fileName)
{
    SchemaDbPrepareEngine();
    auto m = std::make_unique<TBVDBManager>();
    m->HostName.clear();   // embedded engine
    m->Database = fileName;
    m->ApplyConfigFirebird();
    m->Connection->Connect();
    return m;
}

QStringList NamesOf(const QString& names)
{
    QStringList out;
    // Any line ending splits; for example "a\r\n b\n\n" gives a, b.
    for (const QString& l : names.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        const QString t = l.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

void SchemaDbTest::SetUp()
{
    MercatorTest::SetUp();
    const QString templ = SchemaTemplatePath();
    ASSERT_FALSE(templ.isEmpty()) << SchemaTemplateError().toStdString();
    QDir().mkpath(rootPath(QStringLiteral("Dados")));
    FirebirdDatabase = rootPath(QStringLiteral("Dados/DBGESTAO.FDB"));
    // Each test works on its own copy under Dados, made owner read and write.
    ASSERT_TRUE(QFile::copy(templ, FirebirdDatabase));
    QFile::setPermissions(FirebirdDatabase, QFile::ReadOwner | QFile::WriteOwner);
    dm_ = std::make_unique<TdmDados>(nullptr, false);
    dm_->DBManager = SchemaDbManager(FirebirdDatabase);
    ProgressLogClear();
}

void SchemaDbTest::TearDown()
{
    if (dm_ && dm_->DBManager && dm_->DBManager->Connection) dm_->DBManager->Connection->Disconnect();
    dm_.reset();
    // Cleared so a later test does not reach this test's file.
    FirebirdDatabase.clear();
    ApplicationResetTerminated();
    MercatorTest::TearDown();
}
