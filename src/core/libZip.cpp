/*
 * Collects files as paired lists of disk paths and entry names, then builds the archive with
 * libzip in zip_compact, or unpacks the archive into a folder in zip_extract. Both show a progress
 * window that is reachable through window_ only while the call runs. zip_start copies FileName and
 * OutputPath into private fields, so it must run before compacting or extracting, and later
 * changes to those public fields are not seen until it runs again. Each method except progress
 * runs inside guardedNoDepthUnit under the "libzip" unit. Extraction skips entries that would land
 * outside the target folder and reports them together at the end.
 */
#include "libZip.h"

#include "libProgress.h"
#include "libfiles.h"
#include "libtrace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <cmath>
#include <sys/stat.h>

namespace {
constexpr const char* kUnit = "libzip";

QString zipError(zip_t* za)
{
    // Gives the archive's last error as text, or an empty text when there is no archive handle.
    return za ? QString::fromUtf8(zip_strerror(za)) : QString();
}

QString openError(int code)
{
    // zip_open reports failure only as a code, so the code is turned into text through a temporary
    // error object that is released before returning.
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    const QString s = QString::fromUtf8(zip_error_strerror(&err));
    zip_error_fini(&err);
    return s;
}

// An entry name that stays inside the target folder: relative, no ".." part, no drive.
bool safeEntryName(const QString& name)
{
    // Refuses absolute names written with either kind of slash.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))) return false;
    // Refuses names in drive-letter form, such as "C:x.txt".
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':')) return false;
    // Backslashes become slashes before splitting, so "a\..\b" is caught. Only a whole part equal
    // to ".." is refused: "dir/../x" fails, but "a..b/c" passes.
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (const QString& p : parts)
        if (p == QLatin1String("..")) return false;
    return true;
}

bool insideFolder(const QString& path, const QString& folderCanonical)
{
    // canonicalFilePath resolves links and is empty for a path that does not exist, so a missing
    // path counts as outside. Adding "/" to the folder keeps "/out2/x" from passing as inside
    // "/out".
    const QString c = QFileInfo(path).canonicalFilePath();
    return !c.isEmpty() && (c == folderCanonical || c.startsWith(folderCanonical + QLatin1Char('/')));
}
}   // namespace

TZipManager::TZipManager()
{
    guardedNoDepthUnit(kUnit, [&] { StatusText = QStringLiteral("Processando..."); });
}

TZipManager::~TZipManager()
{
    guardedNoDepthUnit(kUnit, [&] { added_.clear(); entries_.clear(); });
}

void TZipManager::zip_start()
{
    guardedNoDepthUnit(kUnit, [&] {
        archive_ = FileName;
        output_ = OutputPath;
    });
}

void TZipManager::zip_addfile(const QString& path)
{
    guardedNoDepthUnit(kUnit, [&] {
        // The same disk path added twice is ignored. This lets zip_adddirectory run over files
        // that were already added without raising.
        if (added_.contains(path)) return;
        // With FlatNames the folder part is dropped, so two files with the same name in different
        // folders clash. Otherwise the path with forward slashes becomes the entry name, and
        // leading slashes are stripped: "/home/u/a.txt" becomes "home/u/a.txt".
        QString entry = FlatNames ? QFileInfo(path).fileName() : QDir::fromNativeSeparators(path);
        while (entry.startsWith(QLatin1Char('/'))) entry.remove(0, 1);
        // Entry names must be unique within the archive.
        if (entries_.contains(entry))
            RaiseError(QStringLiteral("O arquivo %1 já está no pacote com o nome %2.").arg(path, entry));
        // Both lists grow together, so index i names the same file in each. zip_compact and the
        // progress callback depend on this.
        added_ << path;
        entries_ << entry;
    });
}

void TZipManager::zip_adddirectory(const QString& folder)
{
    guardedNoDepthUnit(kUnit, [&] {
        QStringList list;
        QString f = folder;
        if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
        // The folder gets a trailing "/" and the pattern "*". Anything found that is not a regular
        // file is skipped.
        FileSearch(f + QStringLiteral("*"), true, list);
        for (const QString& p : list)
            if (QFileInfo(p).isFile()) zip_addfile(p);
    });
}

void TZipManager::progress(double percent)
{
    // The percentage is rounded to the nearest whole number. Outside zip_compact and zip_extract
    // there is no window, and the call does nothing.
    if (window_) window_->status(StatusText, int(std::nearbyint(percent)));
}

void TZipManager::zip_compact()
{
    guardedNoDepthUnit(kUnit, [&] {
        TBVProgressScope window(QStringLiteral("Compactando arquivos"), true, 100);
        window_ = &window;
        // Reset clears window_ when this scope ends, even through a raised error, so the pointer
        // never outlives the window on the stack.
        struct Reset { TZipManager* m; ~Reset() { m->window_ = nullptr; } } reset{this};

        if (archive_.isEmpty()) RaiseError(QStringLiteral("Nenhum arquivo de pacote foi informado."));
        int code = 0;
        // ZIP_TRUNCATE replaces an existing archive of the same name instead of adding to it.
        zip_t* za = zip_open(QFile::encodeName(archive_).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!za) RaiseError(QStringLiteral("Não foi possível criar o pacote %1: %2").arg(archive_, openError(code)));
        // Discards the unfinished archive without writing it, then raises.
        auto fail = [&](const QString& msg) {
            zip_discard(za);
            RaiseError(msg);
        };
        for (qsizetype i = 0; i < added_.size(); ++i) {
            const QByteArray disk = QFile::encodeName(added_[i]);
            // Each file is checked before it is added. Its data is read only later, inside
            // zip_close, so a file that disappears in between fails there instead.
            if (!QFileInfo(added_[i]).isFile())
                fail(QStringLiteral("O arquivo %1 não foi encontrado.").arg(added_[i]));
            // Offset 0 and length -1 take the whole file.
            zip_source_t* src = zip_source_file(za, disk.constData(), 0, -1);
            if (!src) fail(QStringLiteral("Não foi possível ler %1: %2").arg(added_[i], zipError(za)));
            const zip_int64_t idx = zip_file_add(za, entries_[i].toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
            if (idx < 0) {
                // When adding fails the source is still owned by this code and must be freed here.
                zip_source_free(src);
                fail(QStringLiteral("Não foi possível incluir %1: %2").arg(added_[i], zipError(za)));
            }
            // Every entry is deflated at level 9. The return value is not checked.
            zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 9);
        }
        // libzip writes everything on close; its progress is mapped back to the file being written.
        struct Ctx { TZipManager* m; } ctx{this};
        // The callback fires roughly at every 1% of progress. ctx stays on the stack until
        // zip_close returns, and the callbacks stop there.
        zip_register_progress_callback_with_state(za, 0.01,
            [](zip_t*, double done, void* ud) {
                auto* c = static_cast<Ctx*>(ud);
                if (!c->m->entries_.isEmpty()) {
                    // The index is proportional to the fraction done. With 3 entries, 0.5 gives
                    // index 1. 1.0 gives 3, which is clamped to 2.
                    const qsizetype i = std::min<qsizetype>(qsizetype(done * c->m->entries_.size()), c->m->entries_.size() - 1);
                    c->m->StatusText = QStringLiteral("arquivo ") + c->m->entries_[i];
                }
                c->m->progress(done * 100.0);
            },
            nullptr, &ctx);
        // On failure the handle is still open. The message is read first, then the handle is
        // discarded.
        if (zip_close(za) < 0) {
            const QString msg = zipError(za);
            zip_discard(za);
            RaiseError(QStringLiteral("Não foi possível gravar o pacote %1: %2").arg(archive_, msg));
        }
    });
}

void TZipManager::zip_extract()
{
    guardedNoDepthUnit(kUnit, [&] {
        TBVProgressScope window(QStringLiteral("Extraindo arquivos"), true, 100);
        window_ = &window;
        struct Reset { TZipManager* m; ~Reset() { m->window_ = nullptr; } } reset{this};

        int code = 0;
        // ZIP_CHECKCONS has libzip run extra consistency checks when opening.
        zip_t* za = zip_open(QFile::encodeName(archive_).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
        if (!za) RaiseError(QStringLiteral("Não foi possível abrir o pacote %1: %2").arg(archive_, openError(code)));
        // Discards the handle on every way out. The archive is opened read-only, so nothing is
        // written back.
        struct Closer { zip_t* z; ~Closer() { zip_discard(z); } } closer{za};

        if (output_.isEmpty()) RaiseError(QStringLiteral("Nenhuma pasta de destino foi informada."));
        if (!QDir().mkpath(output_)) RaiseError(QStringLiteral("Não foi possível criar a pasta %1.").arg(output_));
        // The folder exists after mkpath, so its canonical path is not empty. It is used both to
        // build targets and for insideFolder.
        const QString root = QFileInfo(output_).canonicalFilePath();
        QStringList refused;
        const zip_int64_t n = zip_get_num_entries(za, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            // Names come back as UTF-8, decoded by libzip's guess of their encoding. Entries
            // without a name are skipped.
            const char* raw = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            if (!raw) continue;
            const QString name = QString::fromUtf8(raw);
            StatusText = QStringLiteral("arquivo ") + name;
            // Progress is set before each entry by its index: entry 5 of 20 shows 25%.
            progress(100.0 * double(i) / double(n));

            zip_uint8_t opsys = 0;
            zip_uint32_t attr = 0;
            zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &opsys, &attr);
            // In Unix entries the upper 16 bits of the external attributes hold the file mode.
            // Link entries are refused, so extraction never creates a link.
            const bool link = opsys == ZIP_OPSYS_UNIX && ((attr >> 16) & S_IFMT) == S_IFLNK;
            if (link || !safeEntryName(name)) {
                refused << name;
                continue;
            }
            const QString target = root + QLatin1Char('/') + QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
            // A name ending in "/" is a folder entry and is only created.
            if (name.endsWith(QLatin1Char('/'))) {
                if (!QDir().mkpath(target)) RaiseError(QStringLiteral("Não foi possível criar a pasta %1.").arg(target));
                continue;
            }
            const QString parent = QFileInfo(target).absolutePath();
            if (!QDir().mkpath(parent)) RaiseError(QStringLiteral("Não foi possível criar a pasta %1.").arg(parent));
            // A folder already there may be a link leading out of the target: check where it ends.
            if (!insideFolder(parent, root)) {
                refused << name;
                continue;
            }
            // A link already at the target is removed, so the new file is written in its place
            // rather than through the link.
            if (QFileInfo(target).isSymLink()) QFile::remove(target);

            zip_file_t* zf = zip_fopen_index(za, zip_uint64_t(i), 0);
            if (!zf) RaiseError(QStringLiteral("Não foi possível ler %1: %2").arg(name, zipError(za)));
            struct FClose { zip_file_t* f; ~FClose() { zip_fclose(f); } } fclose_{zf};
            // The file appears only when committed, so a failure partway leaves any earlier file
            // untouched.
            QSaveFile out(target);
            if (!out.open(QIODevice::WriteOnly)) RaiseError(QStringLiteral("Não foi possível gravar %1.").arg(target));
            char buf[65536];
            zip_int64_t got;
            // Reads 64 KiB at a time. zip_fread returns 0 at the end and a negative value on
            // error.
            while ((got = zip_fread(zf, buf, sizeof buf)) > 0)
                if (out.write(buf, got) != got) RaiseError(QStringLiteral("Não foi possível gravar %1.").arg(target));
            if (got < 0) RaiseError(QStringLiteral("O pacote está danificado em %1: %2").arg(name, QString::fromUtf8(zip_file_strerror(zf))));
            if (!out.commit()) RaiseError(QStringLiteral("Não foi possível gravar %1.").arg(target));
        }
        progress(100.0);
        // Refused entries are reported only after every other entry has been extracted.
        if (!refused.isEmpty())
            RaiseError(QStringLiteral("Itens do pacote que sairiam da pasta de destino não foram extraídos: ") + refused.join(QStringLiteral(", ")));
    });
}
