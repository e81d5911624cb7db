/*
 * Lays out the install root's named folders and wraps file reading, writing, searching, sizing,
 * locking and deletion for the rest of the program. FileDirInit or FileDirInitRoot fills the
 * shared gFolders record; each FileDir getter then passes its stored path through FileDirRoot,
 * which creates the folder on demand and falls back to the executable's folder while the record is
 * still empty. Text files are read through FileDecode and written by writeLines, so every line
 * written ends in CRLF and is stored as UTF-8. Most public routines run their work inside
 * guardedNoDepth, passing it a default of their return type, and report read and write errors
 * through RaiseError.
 */
#include "libfiles.h"

#include "libText.h"
#include "libformat.h"
#include "libtrace.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <cmath>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace {
// Folder paths under the install root, each ending in "/"; all are empty until FileDirInitRoot
// runs.
struct Folders {
    QString root, imagens, temp, logs, configura, sons, dados, sql, update, estrutura;
};
// Read by every FileDir getter and written only by FileDirInitRoot.
Folders gFolders;

// Splits at both "/" and "\" and keeps at most 128 folder names. Example: "/opt/app/bin/" gives
// drive "" and names opt, app, bin, while "C:\data\x" gives drive "C:" and names data, x.
QStringList splitFolders(const QString& path, QString& drive)
{
    // Every separator that is not the last character ends the text before it; names are the
    // pieces that follow a separator; the part before the first separator is the drive part.
    QStringList names;
    drive.clear();
    QString cur;
    bool seenSep = false;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        const bool sep = c == QLatin1Char('/') || c == QLatin1Char('\\');
        if (sep) {
            if (!seenSep) drive = cur;
            else names << cur;
            seenSep = true;
            cur.clear();
            // A trailing separator ends the scan here, so it adds no empty last name.
            if (i == path.size() - 1) return names.mid(0, 128);
            continue;
        }
        cur += c;
    }
    // A path with no separator at all is taken wholly as the drive part, with no names.
    if (!seenSep) drive = cur;
    else names << cur;
    return names.mid(0, 128);
}

// Appends "/" only when it is missing, so applying it twice gives the same text.
QString withSlash(const QString& p) { return p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/'); }

// Every line, the last included, gets a CRLF; an empty list gives an empty string.
QString joinLines(const QStringList& ls)
{
    QString out;
    for (const auto& l : ls) out += l + QLatin1String("\r\n");
    return out;
}

// Truncates and rewrites the whole file as UTF-8 without a BOM; a failed open or a short write is
// raised with the system's error text.
void writeLines(const QString& fileName, const QStringList& ls)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        RaiseError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(fileName, f.errorString()));
    const QByteArray bytes = joinLines(ls).toUtf8();
    if (f.write(bytes) != bytes.size())
        RaiseError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(fileName, f.errorString()));
}

QFileInfoList matching(const QString& pathOrMask)
{
    const QFileInfo fi(pathOrMask);
    if (!pathOrMask.contains(QLatin1Char('*')) && !pathOrMask.contains(QLatin1Char('?')))
        return fi.exists() ? QFileInfoList{fi} : QFileInfoList{};
    QDir dir(fi.absolutePath());
    return dir.entryInfoList({fi.fileName()}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}
}

QString FileExePath()
{
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    // Without an application object the path comes from the /proc/self/exe link, resolved to the
    // real file.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// A root without a trailing slash gets one, so "/opt/app" and "/opt/app/" lay out the same
// folders.
void FileDirInitRoot(const QString& root)
{
    const QString r = withSlash(root);
    gFolders.root = r;
    gFolders.imagens = r + QStringLiteral("Imagens/");
    gFolders.temp = r + QStringLiteral("Temp/");
    gFolders.logs = r + QStringLiteral("Logs/");
    gFolders.configura = r + QStringLiteral("Configura/");
    gFolders.sons = r + QStringLiteral("Sons/");
    gFolders.dados = r + QStringLiteral("Dados/");
    gFolders.sql = r + QStringLiteral("SQL/");
    gFolders.update = r + QStringLiteral("Update/");
    gFolders.estrutura = r + QStringLiteral("Estrutura/");
}

// The install root is the parent of the executable's folder: a program at /opt/app/bin/prog gives
// "/opt/app/".
void FileDirInit() { FileDirInitRoot(FileDirUpExe(1)); }

QString FileDirRootPath() { return gFolders.root; }

// Gives the stored folder with a trailing slash, or the executable's folder when the stored text
// is blank, as every getter's is before initialisation. The folder is created on each call.
QString FileDirRoot(const QString& stored)
{
    QString p = TextTrim(stored).isEmpty() ? withSlash(QFileInfo(FileExePath()).absolutePath()) : withSlash(stored);
    QDir().mkpath(p);   // a failure shows when the caller uses the path
    return p;
}

QString FileDirImagens() { return FileDirRoot(gFolders.imagens); }
QString FileDirTemp() { return FileDirRoot(gFolders.temp); }
QString FileDirLogs() { return FileDirRoot(gFolders.logs); }
QString FileDirConfigura() { return FileDirRoot(gFolders.configura); }
QString FileDirSons() { return FileDirRoot(gFolders.sons); }
QString FileDirDados() { return FileDirRoot(gFolders.dados); }
QString FileDirSQL() { return FileDirRoot(gFolders.sql); }
QString FileDirUpdate() { return FileDirRoot(gFolders.update); }
QString FileDirEstrutura() { return FileDirRoot(gFolders.estrutura); }

// Drops the last levels folder names and rebuilds the path from the drive part with "/"
// separators, so backslashes come out as slashes. Example: "/opt/app/bin/" with 2 gives "/opt/".
// When levels is at least the number of names, the folder comes back unchanged apart from the
// trailing slash.
QString FileDirUp(const QString& folder, int levels)
{
    return guardedNoDepth(QString(), [&] {
        QString drive;
        const QStringList names = splitFolders(folder, drive);
        QString result;
        if (names.size() > levels) {
            result = drive;
            for (int i = 0; i < names.size() - levels; ++i) result += QLatin1Char('/') + names.at(i);
        } else {
            result = folder;
        }
        return withSlash(result);
    });
}

QString FileDirUpExe(int levels)
{
    return guardedNoDepth(QString(), [&] { return FileDirUp(withSlash(QFileInfo(FileExePath()).absolutePath()), levels); });
}

// Always "/etc/".
QString FileSystemDir()
{
    return guardedNoDepth(QString(), [&] { return QStringLiteral("/etc/"); });
}

// Only bytes that decode as UTF-8 without any error stay UTF-8; plain ASCII always does. When the
// Windows-1252 codec is unavailable, Latin-1 is used instead.
QString FileDecode(const QByteArray& bytes)
{
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
    // Stateless, so hasError reflects only this one buffer.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(b);
    if (!utf8.hasError()) return s;
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid()) return cp1252.decode(b);
    return QString::fromLatin1(b);
}

// A missing file gives an empty string rather than an error. The text is split into lines and
// rejoined, so line ends come back as CRLF whatever the file held.
QString FileRead(const QString& fileName)
{
    return guardedNoDepth(QString(), [&] {
        QFile f(fileName);
        if (!f.exists()) return QString();
        if (!f.open(QIODevice::ReadOnly))
            RaiseError(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(fileName, f.errorString()));
        return joinLines(TextLines(FileDecode(f.readAll())));
    });
}

void FileWrite(const QString& fileName, const QString& text)
{
    // Replaces the file's whole content; line ends become CRLF and the text is stored as UTF-8.
    guardedNoDepth([&] { writeLines(fileName, TextLines(text)); });
}

// Appends text after the file's current lines. With a positive limit, lines are then dropped from
// the start until the size, counting two bytes per line end, fits. Example: limit 10 with lines
// "abc", "defg", "hi" counts 5+6+4=15, so "abc" goes and 10 remains, which is kept.
void FileWriteAdd(const QString& fileName, const QString& text, int limit)
{
    guardedNoDepth([&] {
        QStringList ls;
        QFile f(fileName);
        if (f.exists()) {
            if (!f.open(QIODevice::ReadOnly))
                RaiseError(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(fileName, f.errorString()));
            ls = TextLines(FileDecode(f.readAll()));
            f.close();
        }
        // Joining the old lines first, each ending in CRLF, makes text start on a line of its own.
        ls = TextLines(joinLines(ls) + text);
        if (limit > 0) {
            qint64 total = 0;
            for (const auto& l : ls) total += TextLength(l) + 2;
            while (!ls.isEmpty() && total > limit) {
                total -= TextLength(ls.first()) + 2;
                ls.removeFirst();
            }
        }
        writeLines(fileName, ls);
    });
}

void FileConvertToUTF8(const QString& fileName)
{
    guardedNoDepth([&] {
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly))
            RaiseError(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(fileName, f.errorString()));
    });
}

void FileSearch(const QString& pathWithMasks, bool recursive, QStringList& list)
{
    guardedNoDepth([&] {
        const qsizetype cut = std::max(pathWithMasks.lastIndexOf(QLatin1Char('/')), pathWithMasks.lastIndexOf(QLatin1Char('\\')));
        const QString folder = pathWithMasks.left(cut + 1);
        const QString maskPart = pathWithMasks.mid(cut + 1);
        if (maskPart.isEmpty()) return;
        const QStringList masks = maskPart.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        std::function<void(const QString&)> walk = [&](const QString& dirPath) {
            // With no folder part the current directory is listed, and names are added without any
            // prefix.
            QDir dir(dirPath.isEmpty() ? QStringLiteral(".") : dirPath);
            for (const QString& mask : masks) {
                const QFileInfoList files = dir.entryInfoList({mask}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
                for (const QFileInfo& fi : files) list << dirPath + fi.fileName();
            }
            if (recursive) {
                // Each subfolder is walked depth first, with its name and "/" appended to the path
                // text.
                const QFileInfoList subs = dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
                for (const QFileInfo& d : subs) walk(dirPath + d.fileName() + QLatin1Char('/'));
            }
        };
        walk(folder);
    });
}

// Size of the first match only; 0 when nothing matches, so an empty file and a missing one look
// alike.
qint64 FileSearchSize(const QString& pathOrMask)
{
    return guardedNoDepth(qint64(0), [&] {
        const QFileInfoList l = matching(pathOrMask);
        return l.isEmpty() ? qint64(0) : l.first().size();
    });
}

// Every unit is tried in turn, so the largest one with a quotient of at least 1 wins. Example:
// 1536 gives 1.5 in KB and less than 1 in MB, so the "0.00" pattern plus "KB"; below 1024 the "0
// bytes" text stays.
QString FileSizeToText(double bytes)
{
    static const char* units[] = {"KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
    QString text = FormatFloat(QStringLiteral("0 bytes"), bytes);
    double div = 1;
    for (const char* u : units) {
        div *= 1024.0;
        const double v = bytes / div;
        if (v >= 1) text = FormatFloat(QStringLiteral("0.00"), v) + QLatin1String(u);
    }
    return text;
}

// Uses the birth time when the file system records one, else the last modification, in local time;
// TDateTime(0) when nothing matches.
TDateTime FileCreationDate(const QString& pathOrMask)
{
    return guardedNoDepth(TDateTime(0), [&] {
        const QFileInfoList l = matching(pathOrMask);
        if (l.isEmpty()) return TDateTime(0);
        QDateTime t = l.first().birthTime();
        if (!t.isValid()) t = l.first().lastModified();
        return t.isValid() ? DateTimeFromQ(t.toLocalTime()) : TDateTime(0);
    });
}

// True when the file can't be opened for reading and writing or another holder keeps a flock lock
// on it; a missing file is not in use.
bool FileInUse(const QString& fileName)
{
    return guardedNoDepth(false, [&] {
        const QByteArray native = QFile::encodeName(fileName);
        // Checked first so a missing file answers false instead of failing the open below.
        if (::access(native.constData(), F_OK) != 0) return false;
        const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        // An open refused for any reason, permissions included, counts as in use.
        if (fd < 0) return true;
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        // The probe's own lock is released at once.
        if (!locked) ::flock(fd, LOCK_UN);
        ::close(fd);
        return locked;
    });
}

// Empties the folder depth first, then removes it. The result is only that last rmdir, so any
// entry left behind makes it false. Links to folders are removed as links; their targets are not
// entered.
bool FileDeleteDir(const QString& folder)
{
    return guardedNoDepth(false, [&] {
        QDir dir(folder);
        if (!dir.exists()) return false;
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& fi : entries) {
            if (fi.isDir() && !fi.isSymLink()) FileDeleteDir(fi.absoluteFilePath());
            else {
                // Owner read and write are granted before each removal.
                QFile::setPermissions(fi.absoluteFilePath(), QFile::ReadOwner | QFile::WriteOwner);
                QFile::remove(fi.absoluteFilePath());
            }
        }
        return QDir().rmdir(folder);
    });
}

// Each space-separated word of arguments becomes its own quoted argument, so one argument can't
// hold a space. Quoting doubles backslashes and escapes double quotes: a\b becomes "a\\b". Path is
// the target's folder, and the launcher is named after name.
void FileCreateDesktopShortcut(const QString& target, const QString& arguments, const QString& name)
{
    guardedNoDepth([&] {
        QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        if (desktop.isEmpty()) RaiseError(QStringLiteral("Área de trabalho não encontrada"));
        QDir().mkpath(desktop);
        auto quoteArg = [](const QString& a) {
            QString q = a;
            q.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
            return QLatin1Char('"') + q + QLatin1Char('"');
        };
        QString exec = quoteArg(target);
        for (const QString& a : arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts)) exec += QLatin1Char(' ') + quoteArg(a);
        const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nPath=%3\nTerminal=false\n")
                                 .arg(name, exec, QFileInfo(target).absolutePath());
        QFile f(withSlash(desktop) + name + QStringLiteral(".desktop"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) RaiseError(f.errorString());
        f.write(text.toUtf8());
        f.close();
        // The launcher is marked executable for its owner after writing.
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    });
}

// Streams the file through the hash instead of loading it whole; open and read errors are raised.
QString FileSha256(const QString& fileName)
{
    return guardedNoDepth(QString(), [&] {
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly))
            RaiseError(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(fileName, f.errorString()));
        QCryptographicHash h(QCryptographicHash::Sha256);
        if (!h.addData(&f)) RaiseError(QStringLiteral("Não foi possível ler o arquivo %1.").arg(fileName));
        return QString::fromLatin1(h.result().toHex());
    });
}
