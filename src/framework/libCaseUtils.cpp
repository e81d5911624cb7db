// Record utilities of the module that reach outside the database: the image miniature and the
// postal-code fill.
#include "libCase.h"

#include "libDB.h"
#include "libDialogs.h"
#include "libInternet.h"
#include "libText.h"
#include "libfiles.h"
#include "libimages.h"
#include "libtrace.h"

#include <QFile>

namespace {

// Lookup and deletion both try these extensions in this order; the first existing miniature found
// is the one returned.
const char* const kImageExtensions[] = {"jpg", "jpeg", "gif", "png", "bmp"};

// The miniature's base name: Temp folder, module ID, "_", the record's key. The key comes from
// the database: characters that could lead the path elsewhere become "_".
QString miniatureBase(TCaseForm* m)
{
    // Example: a key "../7" becomes "___7", so the file name stays inside the temp folder whatever
    // the key holds.
    QString key = m->GetKeyValue();
    for (QChar& c : key)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))) c = QLatin1Char('_');
    // The module ID prefix keeps apart the images of records of different modules that share a key
    // value.
    return FileDirTemp() + m->ID + QLatin1Char('_') + key;
}

} // namespace

QString TCaseForm::MiniatureImageFile(int width)
{
    return guardedNoDepth(QString(), [&] {
        ensureStarted();
        if (IMAGEFIELD.trimmed().isEmpty() || !Dataset || !Dataset->Active()) return QString();
        TBVField* image = Dataset->FindField(IMAGEFIELD);
        if (!image || image->IsNull()) return QString();
        const QString base = miniatureBase(this);
        // A miniature already on disk is reused without looking at the blob again, so after the
        // image changes, DeleteMiniatureImageFile must run first or the old miniature comes back.
        for (const char* ext : kImageExtensions) {
            const QString candidate = base + QStringLiteral("_mini.") + QLatin1String(ext);
            if (QFile::exists(candidate)) return candidate;
        }
        const QByteArray bytes = image->AsBytes();
        QString type;
        // ImageBlobType reports the format through its out parameter; an empty type means the
        // bytes were not recognised, and no file is written.
        ImageBlobType(bytes, type);
        if (type.isEmpty()) return QString();
        ImageBlobToFile(bytes, base + QLatin1Char('.') + type);
        // The full-size image is written first, and the "_mini" copy is made from it; a width of 0
        // means 200. The returned path assumes ImageResize names its output base + "_mini." +
        // type.
        ImageResize(base + QLatin1Char('.') + type, QStringLiteral("_mini"), width == 0 ? 200 : width, 1.5);
        return base + QStringLiteral("_mini.") + type;
    });
}

void TCaseForm::DeleteMiniatureImageFile()
{
    guardedNoDepth([&] {
        ensureStarted();
        // The dataset must be open because the file names are built from the key of the current
        // record.
        if (IMAGEFIELD.trimmed().isEmpty() || !Dataset || !Dataset->Active()) return;
        const QString base = miniatureBase(this);
        // Both the miniature and the full-size copy are removed under every extension; a missing
        // file just makes QFile::remove return false.
        for (const char* ext : kImageExtensions) {
            QFile::remove(base + QStringLiteral("_mini.") + QLatin1String(ext));
            QFile::remove(base + QLatin1Char('.') + QLatin1String(ext));
        }
    });
}

void TCaseForm::ConsultarCep(const QString& street, const QString& complement, const QString& cep, const QString& state,
                             const QString& city, const QString& district)
{
    guardedNoDepth([&] {
        ensureStarted();
        int value = 0;
        if (!DialogInputInteger(QStringLiteral("Consultar CEP"), QStringLiteral("Informe o CEP:"), 0, value)) return;
        // The prompt reads an integer, so leading zeros are lost; padding restores them: 1310100
        // becomes "01310100".
        const QString code = QString::number(value).rightJustified(8, QLatin1Char('0'));
        TBVCepEndereco found;
        InternetFindCep(code, found);
        // An empty municipality is taken as "not found", and no field is touched.
        if (found.Municipio.trimmed().isEmpty()) return;
        // The combo lists learn the district, city and state first.
        const std::pair<const QString*, QString> listed[] = {
            {&district, TextUpperCase(found.Bairro)}, {&city, TextUpperCase(found.Municipio)}, {&state, TextUpperCase(found.UF)}};
        for (const auto& [name, text] : listed)
            if (!name->isEmpty())
                if (TCaseField* f = FieldByName(*name); f && f->FIELDTYPE == cftCombo) f->InsertItemCombo(text);
        // An empty field name skips that part, so callers pass "" for address parts their form
        // lacks.
        auto set = [&](const QString& name, const QString& text) {
            if (!name.isEmpty()) SetFieldValueStr(name, text);
        };
        set(street, TextUpperCase(TextTrim(found.TipoDoLogradouro + QLatin1Char(' ') + found.Logradouro)));
        set(complement, TextUpperCase(found.Complemento));
        set(district, TextUpperCase(found.Bairro));
        set(city, TextUpperCase(found.Municipio));
        set(state, TextUpperCase(found.UF));
        set(cep, code);
    });
}
