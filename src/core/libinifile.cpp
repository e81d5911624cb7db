/*
 * Reads and writes settings in ini files under the settings folder, one value per call. Each call
 * checks the file name with checkedPath, loads the whole file into an IniDoc (a list of lines that
 * keeps each untouched line as read), looks up or edits it, and for writes saves the whole text
 * again through IniWriteRaw. Lookups take the first section of a name and in it the first key,
 * both compared without case. Line breaks inside values are stored as #10 and #13.
 * IniLoadStringCached instead keeps one parsed IniIndex per path and parses again only when the
 * file's stat identity changes.
 */
#include "libinifile.h"

#include "libText.h"
#include "libfiles.h"
#include "libformat.h"
#include "libtrace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <memory>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// One line of the file. The type decides whether section or key and value are filled. text()
// writes raw back, so only lines that set() replaced lose their original spacing and trailing
// text.
struct IniLine {
    QString raw;        // the line as read (kept byte for byte when untouched)
    QString section;    // for section headers
    QString key, value; // for key lines
    enum { Other, Section, Key } type = Other;
};

struct IniDoc {
    QList<IniLine> lines;

    // A line is a header when its trimmed text starts with '[' and has a ']'. The name is what
    // lies between the '[' and the first ']', so "[ Geral ] ;x" gives Geral. Otherwise a line that
    // is not a ; or # comment and has an '=' is a key, split at its first '=': "a = b=c" gives key
    // a and value b=c. Blank and comment lines stay Other.
    static IniLine parseLine(const QString& l)
    {
        IniLine out;
        out.raw = l;
        const QString t = l.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'))) {
            out.type = IniLine::Section;
            out.section = t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
        } else if (!t.isEmpty() && !t.startsWith(QLatin1Char(';')) && !t.startsWith(QLatin1Char('#')) &&
                   t.contains(QLatin1Char('='))) {
            out.type = IniLine::Key;
            const qsizetype eq = l.indexOf(QLatin1Char('='));
            out.key = l.left(eq).trimmed();
            out.value = l.mid(eq + 1).trimmed();
        }
        return out;
    }

    void parse(const QString& text)
    {
        for (const QString& l : TextLines(text)) lines << parseLine(l);
    }

    // Index range [begin,end) of the section's body; begin = -1 when missing.
    std::pair<int, int> section(const QString& name) const
    {
        // Only the first header with this name counts. Its body runs to the next header of any
        // name or to the end, so blank lines and comments before the next header belong to it.
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].type == IniLine::Section && lines[i].section.compare(name, Qt::CaseInsensitive) == 0) {
                int j = i + 1;
                while (j < lines.size() && lines[j].type != IniLine::Section) ++j;
                return {i + 1, j};
            }
        }
        return {-1, -1};
    }

    // A missing section and a missing key both give -1. A key repeated in the section answers with
    // its first line.
    int findKey(const QString& sec, const QString& key) const
    {
        auto [b, e] = section(sec);
        if (b < 0) return -1;
        for (int i = b; i < e; ++i)
            if (lines[i].type == IniLine::Key && lines[i].key.compare(key, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }

    bool value(const QString& sec, const QString& key, QString& out) const
    {
        const int i = findKey(sec, key);
        if (i < 0) return false;
        out = lines[i].value;
        return true;
    }

    // An existing key keeps its position and the spelling of its name. Its raw text is rebuilt as
    // key=value, which drops any spacing or trailing text the line had.
    void set(const QString& sec, const QString& key, const QString& v)
    {
        IniLine kl;
        kl.type = IniLine::Key;
        kl.key = key;
        kl.value = v;
        kl.raw = key + QLatin1Char('=') + v;
        const int i = findKey(sec, key);
        if (i >= 0) {
            kl.key = lines[i].key;
            kl.raw = kl.key + QLatin1Char('=') + v;
            lines[i] = kl;
            return;
        }
        auto [b, e] = section(sec);
        // A new section goes at the end, after one blank separator line unless the file is empty
        // or already ends blank.
        if (b < 0) {
            if (!lines.isEmpty() && !lines.last().raw.trimmed().isEmpty()) lines << parseLine(QString());
            IniLine sl;
            sl.type = IniLine::Section;
            sl.section = sec;
            sl.raw = QLatin1Char('[') + sec + QLatin1Char(']');
            lines << sl << kl;
            return;
        }
        // After the last non-blank line of the section.
        int pos = e;
        while (pos > b && lines[pos - 1].raw.trimmed().isEmpty()) --pos;
        // With the lines [A], x=1, blank, [B], the body of A is 1..3. pos steps back over the
        // blank line to 2, so the new key lands before the blank line that separates the sections.
        lines.insert(pos, kl);
    }

    // Removes only the first matching line. A duplicate later in the section, or in a repeated
    // section, stays.
    bool drop(const QString& sec, const QString& key)
    {
        const int i = findKey(sec, key);
        if (i < 0) return false;
        lines.removeAt(i);
        return true;
    }

    // Every line, the last included, ends with CRLF, whatever line ends the file had when it was
    // read.
    QString text() const
    {
        QString out;
        for (const auto& l : lines) out += l.raw + QLatin1String("\r\n");
        return out;
    }
};

// Rejects empty names, names starting with a slash or backslash, and control characters. After
// backslashes become slashes, it also rejects any path part that is exactly "..": "sub\..\x.ini"
// fails, "a..b.ini" passes.
bool validName(const QString& file)
{
    if (file.isEmpty() || file.startsWith(QLatin1Char('/')) || file.startsWith(QLatin1Char('\\'))) return false;
    for (QChar c : file)
        if (c.unicode() < 32 || c.unicode() == 127) return false;
    const QStringList parts = QString(file).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (const QString& p : parts)
        if (p == QLatin1String("..")) return false;
    return true;
}

// Full path of a checked file name; raises for a name that could leave the settings folder.
QString checkedPath(const QString& file)
{
    if (!validName(file)) RaiseError(QStringLiteral("Nome de arquivo de configuração inválido: \"%1\"").arg(file));
    return FileDirConfigura() + QString(file).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// A missing file gives false, so readers fall back to defaults and writers start from an empty
// document. A file that exists but cannot be opened raises instead.
bool loadDoc(const QString& path, IniDoc& doc)
{
    QFile f(path);
    if (!f.exists()) return false;
    if (!f.open(QIODevice::ReadOnly)) RaiseError(QStringLiteral("Não foi possível abrir o arquivo \"%1\"").arg(path));
    doc.parse(FileDecode(f.readAll()));
    return true;
}

void saveDoc(const QString& path, const IniDoc& doc)
{
    // Creates missing folders first, so a name with subfolders can be written on first use. The
    // text is saved as UTF-8.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!IniWriteRaw(path, doc.text().toUtf8()))
        RaiseError(QStringLiteral("Não foi possível gravar o arquivo \"%1\"").arg(path));
}

// Keeps a multi-line value on one ini line: LF becomes #10 and CR becomes #13. unescape reverses
// this on load.
QString escape(const QString& v)
{
    QString s = v;
    s.replace(QLatin1Char('\n'), QLatin1String("#10"));
    s.replace(QLatin1Char('\r'), QLatin1String("#13"));
    return s;
}

QString unescape(const QString& v)
{
    QString s = v;
    s.replace(QLatin1String("#10"), QLatin1String("\n"));
    s.replace(QLatin1String("#13"), QLatin1String("\r"));
    return s;
}

// Returns false both when the file is missing and when the section or key is absent. An empty
// value still returns true.
bool rawValue(const QString& file, const QString& section, const QString& key, QString& out)
{
    IniDoc doc;
    if (!loadDoc(checkedPath(file), doc)) return false;
    return doc.value(section, key, out);
}

// Each write reads the whole file, edits one line and rewrites everything. A missing file is
// created holding just this section and key.
void setValue(const QString& file, const QString& section, const QString& key, const QString& value)
{
    const QString path = checkedPath(file);
    IniDoc doc;
    loadDoc(path, doc);
    doc.set(section, key, value);
    saveDoc(path, doc);
}
}

namespace {
// A parsed read-only file: the first section of each name, and in it the first value of each key,
// as IniDoc's own lookups find them (names compared without case).
struct IniIndex {
    // Device, inode, size and modification time identify the version of the file the values were
    // read from. cachedIndex reuses the entry only while all four still match.
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime{};
    bool exists = false;
    // Both levels of names are case-folded, matching the folded lookup in IniLoadStringCached.
    QHash<QString, QHash<QString, QString>> values;
};

// stat runs before the lock. A cached index is reused when both the old and the new state say
// missing, or when both exist with the same identity. Otherwise the file is parsed again while the
// lock is held, so concurrent callers wait for that one rebuild. A caller keeps its const snapshot
// even if a later call replaces the entry.
std::shared_ptr<const IniIndex> cachedIndex(const QString& path)
{
    static std::mutex m;
    static QHash<QString, std::shared_ptr<const IniIndex>> cache;
    struct stat st {};
    const bool exists = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    std::lock_guard lock(m);
    auto it = cache.constFind(path);
    if (it != cache.constEnd()) {
        const IniIndex& c = **it;
        if (!exists && !c.exists) return *it;
        if (exists && c.exists && c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size &&
            c.mtime.tv_sec == st.st_mtim.tv_sec && c.mtime.tv_nsec == st.st_mtim.tv_nsec)
            return *it;
    }
    auto idx = std::make_shared<IniIndex>();
    IniDoc doc;
    // A successful stat is not enough: the file can vanish before loadDoc. A missing entry is then
    // cached, and the next stat that finds the file replaces it.
    idx->exists = exists && loadDoc(path, doc);
    if (idx->exists) {
        idx->dev = st.st_dev;
        idx->ino = st.st_ino;
        idx->size = st.st_size;
        idx->mtime = st.st_mtim;
        QSet<QString> seen;
        QHash<QString, QString>* current = nullptr;
        for (const IniLine& l : doc.lines) {
            if (l.type == IniLine::Section) {
                const QString name = l.section.toCaseFolded();
                // A repeated section name sets current to nullptr, so its keys are skipped and the
                // first section's values win, as in IniDoc::section.
                current = seen.contains(name) ? nullptr : &idx->values[name];
                seen.insert(name);
            } else if (l.type == IniLine::Key && current) {
                const QString key = l.key.toCaseFolded();
                // The first value of a key wins, as in findKey.
                if (!current->contains(key)) current->insert(key, l.value);
            }
        }
    }
    // Entries are replaced per path and never removed, so the cache holds one index for each
    // distinct path asked for.
    cache.insert(path, idx);
    return idx;
}
}

// def is unescaped like a stored value, as in IniLoadString, so both calls give the same text for
// the same file.
QString IniLoadStringCached(const QString& file, const QString& section, const QString& key, const QString& def)
{
    return guardedNoDepth(QString(), [&] {
        const auto idx = cachedIndex(checkedPath(file));
        const auto sec = idx->values.constFind(section.toCaseFolded());
        QString v = def;
        if (sec != idx->values.constEnd()) {
            const auto val = sec->constFind(key.toCaseFolded());
            if (val != sec->constEnd()) v = *val;
        }
        return unescape(v);
    });
}

// Returns false without touching the target when opening, the full write or the commit fails.
// cancelWriting discards the temporary file after a short write. The chmod result is not checked,
// so true means only that the content was committed.
bool IniWriteRaw(const QString& path, const QByteArray& content, bool ownerOnly)
{
    // Temporary file beside the target, flushed, then renamed over it.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(content) != content.size()) { f.cancelWriting(); return false; }
    if (!f.commit()) return false;
    // QSaveFile keeps the permissions of the file it replaces.
    if (ownerOnly) ::chmod(QFile::encodeName(path).constData(), 0600);
    return true;
}

QString IniFilePath(const QString& file)
{
    return guardedNoDepth(QString(), [&] { return checkedPath(file); });
}

// True only for a regular file; a folder with that name answers false.
bool IniExists(const QString& file)
{
    return guardedNoDepth(false, [&] { return QFileInfo(checkedPath(file)).isFile(); });
}

// A missing file, section or key gives def. Any other text is handed to StrToIntDef together with
// def.
int IniLoadInteger(const QString& file, const QString& section, const QString& key, int def)
{
    return guardedNoDepth(def, [&] {
        QString v;
        if (!rawValue(file, section, key, v)) return def;
        return StrToIntDef(v, def);
    });
}

void IniSaveInteger(const QString& file, const QString& section, const QString& key, int value)
{
    guardedNoDepth([&] { setValue(file, section, key, QString::number(value)); });
}

QString IniLoadString(const QString& file, const QString& section, const QString& key, const QString& def)
{
    return guardedNoDepth(QString(), [&] {
        QString v;
        if (!rawValue(file, section, key, v)) v = def;
        return unescape(v);
    });
}

void IniSaveString(const QString& file, const QString& section, const QString& key, const QString& value)
{
    guardedNoDepth([&] { setValue(file, section, key, escape(value)); });
}

// Only a value starting with '1' is true, so "0", "true" and "yes" all read as false. An empty
// value gives def.
bool IniLoadBool(const QString& file, const QString& section, const QString& key, bool def)
{
    return guardedNoDepth(def, [&] {
        QString v;
        if (!rawValue(file, section, key, v) || v.isEmpty()) return def;
        return v.startsWith(QLatin1Char('1'));
    });
}

void IniSaveBool(const QString& file, const QString& section, const QString& key, bool value)
{
    guardedNoDepth([&] { setValue(file, section, key, value ? QStringLiteral("1") : QStringLiteral("0")); });
}

double IniLoadFloat(const QString& file, const QString& section, const QString& key, double def)
{
    return guardedNoDepth(def, [&] {
        QString v;
        if (!rawValue(file, section, key, v)) return def;
        return StrToFloatDef(v, def);
    });
}

void IniSaveFloat(const QString& file, const QString& section, const QString& key, double value)
{
    guardedNoDepth([&] { setValue(file, section, key, FloatToStr(value)); });
}

// A value that TryStrToTime rejects gives def.
TDateTime IniLoadTime(const QString& file, const QString& section, const QString& key, TDateTime def)
{
    return guardedNoDepth(def, [&] {
        QString v;
        TDateTime t = def;
        if (!rawValue(file, section, key, v) || !TryStrToTime(v, t)) return def;
        return t;
    });
}

void IniSaveTime(const QString& file, const QString& section, const QString& key, TDateTime value)
{
    guardedNoDepth([&] { setValue(file, section, key, TimeToStr(value)); });
}

// A missing file stays missing, and the file is rewritten only when a line was actually removed.
void IniDropValue(const QString& file, const QString& section, const QString& key)
{
    guardedNoDepth([&] {
        const QString path = checkedPath(file);
        IniDoc doc;
        if (!loadDoc(path, doc)) return;
        if (doc.drop(section, key)) saveDoc(path, doc);
    });
}

// True for a present key even when its value is empty.
bool IniValueExists(const QString& file, const QString& section, const QString& key)
{
    return guardedNoDepth(false, [&] {
        QString v;
        return rawValue(file, section, key, v);
    });
}

// Lists every header in file order, each followed by CRLF. Repeated names are included, although
// lookups only use the first of them.
QString IniSectionList(const QString& file)
{
    return guardedNoDepth(QString(), [&] {
        IniDoc doc;
        if (!loadDoc(checkedPath(file), doc)) return QString();
        QString out;
        for (const auto& l : doc.lines)
            if (l.type == IniLine::Section) out += l.section + QLatin1String("\r\n");
        return out;
    });
}

// Only the first section of the name is listed. b >= 0 in the loop condition keeps the -1 range of
// a missing section from reading any lines. Values are listed as stored, without unescaping.
QString IniValueList(const QString& file, const QString& section)
{
    return guardedNoDepth(QString(), [&] {
        IniDoc doc;
        if (!loadDoc(checkedPath(file), doc)) return QString();
        auto [b, e] = doc.section(section);
        QString out;
        for (int i = b; b >= 0 && i < e; ++i)
            if (doc.lines[i].type == IniLine::Key)
                out += doc.lines[i].key + QLatin1Char('=') + doc.lines[i].value + QLatin1String("\r\n");
        return out;
    });
}

// The text is parsed like a file but never touches the disk. With kind < 0 the code comes from
// def's type: integer types give 3, double and float 5, dates 7, bool 11, QString 258, and
// anything else 0, which returns def. For example, def QVariant(7) with key n = 12 in the section
// gives the int 12.
QVariant IniMemoryLoad(const QString& text, const QString& section, const QString& key, const QVariant& def, int kind)
{
    return guardedNoDepth(def, [&]() -> QVariant {
        IniDoc doc;
        doc.parse(text);
        QString v;
        if (!doc.value(section, key, v)) return def;
        int k = kind;
        if (k < 0) {
            switch (def.typeId()) {
            case QMetaType::Int: case QMetaType::Short: case QMetaType::SChar: case QMetaType::UChar:
            case QMetaType::UShort: case QMetaType::LongLong: case QMetaType::ULongLong: k = 3; break;
            case QMetaType::UInt: k = 19; break;
            case QMetaType::Double: case QMetaType::Float: k = 5; break;
            case QMetaType::QDate: case QMetaType::QDateTime: k = 7; break;
            case QMetaType::Bool: k = 11; break;
            case QMetaType::QString: k = 258; break;
            default: k = 0;
            }
        }
        // An explicit kind ignores def's type. Codes in the integer list read through StrToIntDef,
        // codes in the float list through StrToFloatDef, 7 as a date and 11 as a bool by the '1'
        // prefix rule. 256 and 258 return the raw text without unescaping; any other code returns
        // def.
        switch (k) {
        case 2: case 3: case 16: case 17: case 18: case 20: case 21: {
            return StrToIntDef(v, def.toInt());
        }
        case 4: case 5: case 6: case 12: return StrToFloatDef(v, def.toDouble());
        case 7: {
            TDateTime d = 0;
            if (!TryStrToDate(v, d)) return def;
            return QVariant(DateToQ(d));
        }
        case 11: return v.isEmpty() ? def : QVariant(v.startsWith(QLatin1Char('1')));
        case 256: case 258: return v;
        default: return def;
        }
    });
}
