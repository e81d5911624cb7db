/*
 * Answers questions about system services by running systemctl with fixed argument vectors and
 * reading its exit status or output. Each query first checks the name against a character pattern
 * and that systemd runs the machine, so an odd name or no systemd gives false or empty without
 * starting anything. ServiceFileName takes the argv[] part of the ExecStart property and passes it
 * to ServiceCommandPath.
 */
#include "libservices.h"

#include "libprocess.h"
#include "libtrace.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString systemctl() { return ProcessFindProgram(QStringLiteral("systemctl"), {QStringLiteral("/usr/bin"), QStringLiteral("/bin")}); }

// Unit names are plain words: anything else cannot name a service and is never handed on.
bool validServiceName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_.@:-]{1,200}$"));
    // The hyphen check keeps a name such as "--help", which the pattern itself accepts, from
    // reaching systemctl as an option.
    return re.match(name).hasMatch() && !name.startsWith(QLatin1Char('-'));
}

QString unitName(const QString& name)
{
    // "cron" becomes "cron.service"; "cron.service" stays as it is.
    return name.endsWith(QLatin1String(".service")) ? name : name + QLatin1String(".service");
}

}   // namespace

bool ServiceManagerPresent()
{
    // systemd creates /run/systemd/system when it is the running init; systemctl must be present
    // as well.
    return QFileInfo(QStringLiteral("/run/systemd/system")).isDir() && !systemctl().isEmpty();
}

QString ServiceCommandPath(const QString& commandLine)
{
    QString s = commandLine;
    const int first = s.indexOf(QLatin1Char('"'));
    // "\"/usr/sbin/x\" -a" gives "/usr/sbin/x"; a lone opening quote keeps the rest: "\"/a b"
    // gives "/a b".
    if (first < 0) return s;
    s = s.mid(first + 1);
    const int second = s.indexOf(QLatin1Char('"'));
    if (second >= 0) s = s.left(second);
    return s;
}

bool ServiceRunning(const QString& serviceName)
{
    return guardedNoDepth(false, [&] {
        if (!validServiceName(serviceName) || !ServiceManagerPresent()) return false;
        const TProcessResult r = ProcessRun(systemctl(), {QStringLiteral("is-active"), QStringLiteral("--quiet"),
                                                          unitName(serviceName)}, QProcessEnvironment(), QByteArray(), 30000);
        // is-active --quiet exits 0 only for an active unit, so ok() is the answer; the 30-second
        // limit bounds a stuck systemctl.
        return r.ok();
    });
}

QString ServiceFileName(const QString& serviceName)
{
    return guardedNoDepth(QString(), [&] {
        if (!validServiceName(serviceName) || !ServiceManagerPresent()) return QString();
        const TProcessResult r = ProcessRun(systemctl(), {QStringLiteral("show"), QStringLiteral("-p"), QStringLiteral("ExecStart"),
                                                          QStringLiteral("--value"), unitName(serviceName)},
                                            QProcessEnvironment(), QByteArray(), 30000);
        if (!r.ok()) return QString();
        // "{ path=/usr/sbin/x ; argv[]=/usr/sbin/x -a -b ; ... }": the command line is argv[].
        const QString text = QString::fromUtf8(r.output);
        const int a = text.indexOf(QLatin1String("argv[]="));
        if (a < 0) return QString();
        int end = text.indexOf(QLatin1String(" ;"), a);
        if (end < 0) end = text.size();
        // Skips the 7 characters of "argv[]=" and stops before " ;" or at the end of the text.
        return ServiceCommandPath(text.mid(a + 7, end - a - 7).trimmed());
    });
}
