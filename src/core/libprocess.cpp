/*
 * Starts programs and inspects running processes on Linux, reading /proc for process names and
 * executable paths. Every launching form except the detached one ends in ProcessRun, which starts
 * the program from an argument vector through QProcess, feeds its input, waits and collects both
 * outputs into a TProcessResult. The public forms differ only in how they split the parameter text
 * and what they keep of the result. ProcessExecuteAdmin chains ProcessFindProgram, ProcessRun and,
 * when waiting, a polling loop on ProcessRunning.
 */
#include "libprocess.h"

#include "libText.h"
#include "libtrace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace {

// The file name of a process: the target of /proc/<pid>/exe, else argv[0] of its command line.
QString processFileName(const QString& pidText)
{
    // An unreadable or vanished entry gives an empty target, which falls through to the command
    // line.
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pidText));
    if (!exe.isEmpty()) {
        QString name = QFileInfo(exe).fileName();
        // The kernel appends " (deleted)" when the executable was removed or replaced on disk;
        // chopping those 10 characters turns "app (deleted)" back into "app".
        if (name.endsWith(QLatin1String(" (deleted)"))) name.chop(10);
        return name;
    }
    QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pidText));
    if (!cmd.open(QIODevice::ReadOnly)) return QString();
    const QByteArray all = cmd.readAll();
    // argv[0] ends at the first NUL, or takes the whole content when there is none; an empty
    // command line gives an empty name, which the caller skips.
    const QByteArray argv0 = all.left(all.indexOf('\0') < 0 ? all.size() : all.indexOf('\0'));
    return QFileInfo(QFile::decodeName(argv0)).fileName();
}

// Compares the effective user id, so a set-uid root program counts as root.
bool isRoot() { return ::geteuid() == 0; }

}   // namespace

QString ProcessExePath(qint64 pid)
{
    if (pid <= 0) return QString();
    QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (exe.endsWith(QLatin1String(" (deleted)"))) exe.chop(10);
    return exe;
}

QString ProcessFindProgram(const QString& name, const QStringList& folders)
{
    // A name holding a slash is a path: it is checked as given, relative to the current directory,
    // and neither the folders nor PATH are searched.
    if (name.contains(QLatin1Char('/'))) {
        const QFileInfo fi(name);
        return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    for (const QString& f : folders) {
        // Blank entries are skipped, since QDir("") would mean the current directory.
        if (TextTrim(f).isEmpty()) continue;
        const QFileInfo fi(QDir(f).filePath(name));
        if (fi.isFile() && fi.isExecutable()) return fi.absoluteFilePath();
    }
    // PATH comes last, so a program in the given folders wins over one of the same name in PATH.
    return QStandardPaths::findExecutable(name);
}

QString ProcessLinesCRLF(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    // CR LF is collapsed before lone CR, so "a\r\nb" becomes "a\nb", not "a\n\nb".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.isEmpty()) return QString();
    QStringList lines = text.split(QLatin1Char('\n'));
    // A trailing break would leave an empty last piece: dropping it keeps "a\nb\n" at two lines,
    // like "a\nb"; blank lines in the middle survive.
    if (text.endsWith(QLatin1Char('\n'))) lines.removeLast();
    QString out;
    for (const QString& l : lines) out += l + QLatin1String("\r\n");
    return out;
}

TProcessResult ProcessRun(const QString& program, const QStringList& arguments,
                          const QProcessEnvironment& environment, const QByteArray& input, int timeoutMs)
{
    TProcessResult r;
    QProcess p;
    if (!environment.isEmpty()) p.setProcessEnvironment(environment);
    p.start(program, arguments, QIODevice::ReadWrite);
    // A missing or non-executable program fails here; the result keeps started false and exit code
    // -1.
    if (!p.waitForStarted(30000)) return r;
    r.started = true;
    if (!input.isEmpty()) p.write(input);
    // Closing the write channel sends end-of-file, so a program reading its input to the end can
    // finish.
    p.closeWriteChannel();
    // With -1 this waits without limit. When the limit runs out the process is killed, given five
    // more seconds, and marked crashed whatever its exit status.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        r.crashed = true;
    }
    r.output = p.readAllStandardOutput();
    r.errorOutput = p.readAllStandardError();
    if (p.exitStatus() == QProcess::CrashExit) r.crashed = true;
    r.exitCode = p.exitCode();
    return r;
}

bool ProcessRunning(const QString& exeName)
{
    return guardedNoDepth(false, [&] {
        // Both sides are upper-cased, so "app" finds "APP"; a name with a path never matches,
        // since only bare file names are compared.
        const QString wanted = TextUpperCase(exeName);
        if (wanted.isEmpty()) return false;
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& pid : pids) {
            bool numeric = false;
            // Only numeric directory names are processes; /proc also holds entries such as "self".
            pid.toLongLong(&numeric);
            if (!numeric) continue;
            const QString name = processFileName(pid);
            if (!name.isEmpty() && TextUpperCase(TextTrim(name)) == wanted) return true;
        }
        return false;
    });
}

QString ProcessVersion(const QString& fileName)
{
    return guardedNoDepth(QString(), [&] {
        // No version resource exists in an ELF file: blank names, missing files and every
        // executable answer the empty text.
        Q_UNUSED(fileName);
        return QString();
    });
}

void ProcessExecute(const QString& program, const QString& parameters, bool wait, bool hidden)
{
    Q_UNUSED(wait);
    Q_UNUSED(hidden);
    guardedNoDepth([&] {
        const QStringList args = parameters.isEmpty() ? QStringList() : QStringList{parameters};
        // The whole parameter text is one argument ("-a -b" arrives as one word), and ProcessRun
        // has no time limit, so this blocks until the program ends whatever 'wait' says.
        const TProcessResult r = ProcessRun(program, args);
        if (!r.started) RaiseError(QStringLiteral("Não foi possível executar \"%1\"").arg(program));
    });
}

void ProcessExecute(const QString& commandLine, bool wait, int showMode)
{
    Q_UNUSED(showMode);
    // Silent: a program that cannot start gives nothing back.
    try {
        // splitCommand honours double quotes: "\"/opt/my app/x\" -v" gives the program "/opt/my
        // app/x" and the argument "-v".
        QStringList words = QProcess::splitCommand(commandLine);
        if (words.isEmpty()) return;
        const QString program = words.takeFirst();
        if (wait) {
            ProcessRun(program, words);
        } else {
            QProcess p;
            p.setProgram(program);
            p.setArguments(words);
            p.setStandardInputFile(QProcess::nullDevice());
            p.setStandardOutputFile(QProcess::nullDevice());
            p.setStandardErrorFile(QProcess::nullDevice());
            p.startDetached();
        }
    } catch (...) {
    }
}

void ProcessExecuteOutput(const QString& program, const QString& parameters, bool wait, QString& output)
{
    Q_UNUSED(wait);
    output.clear();
    guardedNoDepth([&] {
        const QStringList args = parameters.isEmpty() ? QStringList() : QStringList{parameters};
        const TProcessResult r = ProcessRun(program, args);
        if (!r.started) RaiseError(QStringLiteral("Não foi possível executar \"%1\"").arg(program));
        output = QString::fromUtf8(r.output);
    });
}

void ProcessExecuteOutput(const QString& program, const QString& parameters, QString& output)
{
    output.clear();
    guardedNoDepth([&] {
        QStringList args;
        if (!parameters.isEmpty()) {
            QString p = parameters;
            p.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            p.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            // Each line is one argument: "-a\r\n-b\r\n" gives "-a" and "-b"; a trailing break adds
            // no empty argument, a blank middle line does.
            args = p.split(QLatin1Char('\n'));
            if (p.endsWith(QLatin1Char('\n'))) args.removeLast();
        }
        const TProcessResult r = ProcessRun(program, args);
        if (!r.started) RaiseError(QStringLiteral("Não foi possível executar \"%1\"").arg(program));
        output = ProcessLinesCRLF(r.output);
    });
}

void ProcessExecuteAdmin(const QString& file, const QString& parameters, bool wait, int showMode)
{
    Q_UNUSED(showMode);
    guardedNoDepth([&] {
        const QStringList args = QProcess::splitCommand(parameters);
        bool started = false;
        if (isRoot()) {
            started = ProcessRun(file, args).started;
        } else {
            const QString pkexec = ProcessFindProgram(QStringLiteral("pkexec"), {QStringLiteral("/usr/bin")});
            if (pkexec.isEmpty()) {
                RaiseError(QStringLiteral("É necessário executar como administrador: %1 %2").arg(file, parameters));
            }
            // Resolved to an absolute path through PATH when found; otherwise the name is passed
            // as given.
            QString target = ProcessFindProgram(file);
            if (target.isEmpty()) target = file;
            // A refused authorisation simply starts nothing.
            started = ProcessRun(pkexec, QStringList{target} + args).started;
        }
        // ProcessRun has already waited for pkexec or the program; with 'wait' the loop then also
        // waits, every 100 ms, while any process of that file name runs, whether started here or
        // not.
        if (!started || !wait) return;
        const QString name = QFileInfo(file).fileName();
        while (ProcessRunning(name)) QThread::msleep(100);
    });
}
