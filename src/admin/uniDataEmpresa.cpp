/*
 * Implements the company module and the company sharing filter. Start installs the event handler
 * and fills the country and tax-regime lists. OpenLogged, or OpenCNPJ, which falls back to it,
 * must have loaded a row before its fields are read, and several getters call it themselves.
 * Sharing maps a module ID to the level it requires and compares that level's number with the
 * logged company's EMP_COMPARTILHA. When the company falls short, an EMP_UUID condition on the
 * module's table is added to its statement, searches or lookup lists, driven by AdjustCompartilha.
 * Lookup fields whose list a module's own code rewrote are kept as "MODULE.FIELD;" keys in
 * mutex-guarded text and left alone.
 */
#include "uniDataEmpresa.h"

#include "datamodule.h"
#include "libDB.h"
#include "libDBDataset.h"
#include "libDialogSeam.h"
#include "libEnumTypes.h"
#include "libReportHeader.h"
#include "libText.h"
#include "libbacen.h"
#include "libfiles.h"
#include "libibge.h"
#include "libimages.h"
#include "libtrace.h"
#include "uniSegmentos.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>

#include <mutex>

// CompartilhaNivelNumero compares level names against this enum's EnumToString text.
BV_ENUM_REGISTER(TEmpresaCompartilha, BV_ENUM_LIST_TEmpresaCompartilha, TBVEnumTextKind::NamesOnly)

namespace {
const QString kParam = QStringLiteral("BV_EMPRESA");

// Module IDs by the level they require to be shared.
const QStringList& nivelParcial1()
{
    // CompartilhaNivelRequerido checks the four lists in order and matches letter case exactly, so
    // an ID must be spelled as here, and one listed twice takes the lower level.
    static const QStringList l = {"PESSOA", "FORMAPAGA", "IMOVEL", "PRODUTO", "PRODUTOPROMO", "PRODUTOKIT", "FROTA", "FROTACUSTO"};
    return l;
}
const QStringList& nivelParcial2()
{
    static const QStringList l = {"FUNCIONARIO", "FERIADO", "FUNCIONARIOCAIXA", "TURNO", "BANCOHORA", "PONTO"};
    return l;
}
const QStringList& nivelParcial3()
{
    static const QStringList l = {"DOCEMITIDO", "FRETAMENTOROTA", "LOCATABELA", "PESSOAEQUIPAMENTO"};
    return l;
}
const QStringList& nivelTotal()
{
    static const QStringList l = {
        "CAIXA", "BOLETOCONTA", "BOLETO", "CONTRATO", "CONTRATOPARCELA", "CONTRATOCOBRANCA", "LIGA", "PESSOAPREFERENCIA",
        "PESSOAMENSAGEM", "PDV", "PRODUTOACERTO", "PRODUTOCOMPRA", "VW_PRODUTO_COMPRAENTREGA", "PRODUTOLOTE",
        "VW_PRODUTO_PRODUZDIA", "PRODUTOPRODUZIDO", "VW_PRODUTO_COMPRAHISTORICO", "VW_PRODUTO_SERIAL",
        "VW_PRODUTO_HISTORICO", "FROTADESPESA", "FROTAPNEU", "FROTASAIDA", "FROTASERVICO", "VENDA", "VW_VENDA_ENTREGA",
        "FRETAMENTO", "LINHA", "LINHAGERA", "LINHAPASSAGEIRO", "EMPRESTIMO", "ORDEMSERVICO", "RMA",
        "VW_PESSOAEQUIPAMENTO_HISTORICO", "LOCA", "CFE", "CTE", "CTEINUTILIZA", "CTETABELA", "MDFE", "NFE",
        "NFEINUTILIZA", "NFEMANIFESTO", "NFSE", "NFSETABELA", "FESTA"};
    return l;
}

// Guards the managed lookup-field text, which AdjustCompartilha appends to and the two accessors
// read or clear.
std::mutex& managedMutex()
{
    static std::mutex m;
    return m;
}
// Holds concatenated "MODULE.FIELD;" keys, searched with a plain substring test.
QString& managed()
{
    static QString s;
    return s;
}

TCaseDocumentoExecutar& documentoExecutar()
{
    // Stays empty until SetCaseDocumentoExecutar installs it; handleEvent tests it first, so the
    // report DOCUMENTO does nothing without it.
    static TCaseDocumentoExecutar f;
    return f;
}

TCaseEmpresa*& instance()
{
    // Set by CaseEmpresa on first use and reset to null by CaseEmpresaFree, so a later CaseEmpresa
    // builds a fresh instance.
    static TCaseEmpresa* p = nullptr;
    return p;
}

// A text literal for the few statements that other modules receive as text (the company key
// comes from the login, never from typing; quotes are still doubled).
QString quoted(const QString& value)
{
    // Single quotes are doubled and the whole is wrapped in quotes: O'Neil becomes 'O''Neil'.
    QString v = value;
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QStringList lines(const QString& text)
{
    // CRLF becomes LF before splitting, and only trailing empty lines are dropped: "a\r\nb\r\n"
    // gives [a, b], and empty text gives an empty list.
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList out = t.split(QLatin1Char('\n'));
    while (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
}

// "WHERE " (letter case ignored) replaced once.
QString replaceFirstWhere(const QString& text, const QString& with)
{
    // Only the first match is replaced, and the 6 skipped characters are "WHERE " with its space:
    // " WHERE (x)" with an empty replacement gives " (x)". Text without the word comes back
    // unchanged.
    const int i = text.indexOf(QStringLiteral("WHERE "), 0, Qt::CaseInsensitive);
    if (i < 0) return text;
    return text.left(i) + with + text.mid(i + 6);
}

template <class T>
void setEnumList(TCaseForm* module, const char* field)
{
    // A field absent from the definition is skipped; items get the translated names and values get
    // the identifier names, one per line.
    if (TCaseField* f = module->FieldByName(QLatin1String(field))) {
        f->LISTITEMS = lines(TBVEnumHelper<T>::EnumToTranslatedList());
        f->LISTVALUES = lines(TBVEnumHelper<T>::EnumToStringList());
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------

int CompartilhaNivelNumero(const QString& levelName)
{
    // Index plus one is the number, so itemParcial1 gives 2 and itemTotal 5; itemIsolado, empty or
    // unknown text all fall through to 1.
    const QString n = levelName.trimmed();
    for (int i = 1; i < TBVEnumHelper<TEmpresaCompartilha>::Count(); ++i)
        if (n.compare(TBVEnumHelper<TEmpresaCompartilha>::EnumToString(TEmpresaCompartilha(i)), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 1;
}

QString CompartilhaNivelRequerido(const QString& moduleID)
{
    // An ID in no list needs only itemIsolado (1), which every company reaches, so PodeVerTudo
    // never filters such a module.
    if (nivelParcial1().contains(moduleID)) return QStringLiteral("itemParcial1");
    if (nivelParcial2().contains(moduleID)) return QStringLiteral("itemParcial2");
    if (nivelParcial3().contains(moduleID)) return QStringLiteral("itemParcial3");
    if (nivelTotal().contains(moduleID)) return QStringLiteral("itemTotal");
    return QStringLiteral("itemIsolado");
}

QString CompartilhaSQLExtra(const QString& moduleID)
{
    // The text starts with OR because GetSQLCompartilha appends it after the EMP_UUID equality
    // inside the same parentheses.
    if (moduleID == QLatin1String("PESSOA"))
        return seg_pessoainterna() ? QStringLiteral("OR PES_IDINTERNO IS NOT NULL") : QString();
    if (moduleID == QLatin1String("FUNCIONARIO")) return QStringLiteral("OR FUN_IDINTERNO IS NOT NULL");
    if (moduleID == QLatin1String("FORMAPAGA")) return QStringLiteral("OR FOR_IDINTERNO IS NOT NULL");
    return QString();
}

QString EmpresaCertFileName(const QString& cnpj)
{
    // Only ASCII digits and upper-case letters are kept: "12.345.678/0001-90" gives
    // "cert_12345678000190.ini".
    QString kept;
    for (const QChar c : cnpj)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) kept += c;
    return kept.isEmpty() ? QStringLiteral("certificado.ini") : QStringLiteral("cert_") + kept + QStringLiteral(".ini");
}

QString ManagedLookupFields()
{
    // Returns a copy taken under the lock, so callers search it without holding the mutex.
    std::lock_guard lock(managedMutex());
    return managed();
}

void ClearManagedLookupFields()
{
    std::lock_guard lock(managedMutex());
    managed().clear();
}

void SetCaseDocumentoExecutar(TCaseDocumentoExecutar executar) { documentoExecutar() = std::move(executar); }

TCaseEmpresa* CaseEmpresa()
{
    // Made lazily with MainDatabase 1 and kept until CaseEmpresaFree.
    if (!instance()) {
        instance() = new TCaseEmpresa();
        instance()->MainDatabase = 1;
    }
    return instance();
}

void CaseEmpresaFree()
{
    // Deleting a null pointer does nothing, so a second call is harmless.
    delete instance();
    instance() = nullptr;
}

QString EmpresaCondicaoCompartilha(TCaseForm* module) { return CaseEmpresa()->GetCondicaoCompartilha(module); }

// ---------------------------------------------------------------------------------------------

TCaseEmpresa::TCaseEmpresa() { DefinitionFile = QStringLiteral("empresa.xml"); }

TCaseEmpresa::~TCaseEmpresa() { DestroyMemoryLookup(); }

void TCaseEmpresa::Start()
{
    // Once Started, later calls return at once; the data module's manager is used only when none
    // was given.
    guardedNoDepth([&] {
        if (Started) return;
        if (!DBManager && dmDados()) DBManager = dmDados()->DBManager.get();
        OnCaseEvent = [this](TCaseForm* sender, const QString& id, TCaseEventKind kind, int phase, TCaseItem* item) {
            handleEvent(sender, id, kind, phase, item);
        };
        // Filled after the base Start, which loads the definition's fields; the country field gets
        // display items only, no values.
        TCaseForm::Start();
        if (TCaseField* f = FieldByName(QStringLiteral("EMP_ENDPAIS"))) f->LISTITEMS = lines(BacenPaisesNomes());
        setEnumList<TpcnCRT>(this, "EMP_REGIME");
        setEnumList<TpcnRegTribISSQN>(this, "EMP_REGIMEISS");
        setEnumList<TCRT>(this, "EMP_REGIMECTE");
    });
}

void TCaseEmpresa::OpenLogged()
{
    guardedNoDepth([&] {
        Start();
        const QString key = LoginKeys().EmpresaUUID;
        // The row is reused only when the dataset is open and its key equals the logged company's;
        // an empty key always reopens.
        if (Dataset && Dataset->Active() && !GetKeyValue().isEmpty() && GetKeyValue() == key) return;
        Dataset->Params().insert(kParam, key);
        OpenDataset(QStringLiteral("WHERE EMP_UUID = :") + kParam);
    });
}

void TCaseEmpresa::OpenCNPJ(const QString& cnpj)
{
    guardedNoDepth([&] {
        Start();
        // When no company has this tax number, the key comes back empty and the logged company is
        // opened instead.
        Dataset->Params().insert(kParam, cnpj);
        OpenDataset(QStringLiteral("WHERE EMP_DOCCNPJ = :") + kParam);
        if (GetKeyValue().isEmpty()) OpenLogged();
    });
}

QString TCaseEmpresa::GetEnderecoCompleto()
{
    return guardedNoDepth(QString(), [&] {
        // Reads the current row without opening the logged company first, so it reflects whichever
        // row OpenLogged or OpenCNPJ last loaded.
        return TextEndereco(GetFieldValueStr(QStringLiteral("EMP_ENDLOG")), GetFieldValueStr(QStringLiteral("EMP_ENDNUM")),
                            GetFieldValueStr(QStringLiteral("EMP_ENDCOM")), GetFieldValueStr(QStringLiteral("EMP_ENDBAI")),
                            GetFieldValueStr(QStringLiteral("EMP_ENDMUN")), GetFieldValueStr(QStringLiteral("EMP_ENDUF")),
                            GetFieldValueStr(QStringLiteral("EMP_ENDCEP")));
    });
}

QString TCaseEmpresa::GetCertFileName()
{
    // The name always comes from the logged company's trimmed tax number, whatever row was open
    // before.
    return guardedNoDepth(QStringLiteral("certificado.ini"), [&] {
        OpenLogged();
        return EmpresaCertFileName(GetFieldValueStr(QStringLiteral("EMP_DOCCNPJ")).trimmed());
    });
}

QString TCaseEmpresa::GetLogotipo()
{
    return guardedNoDepth(QString(), [&] {
        OpenLogged();
        // IMAGEFIELD, when set, replaces EMP_FOTO as the picture column; a missing or null column
        // yields no logo.
        const QString column = IMAGEFIELD.isEmpty() ? QStringLiteral("EMP_FOTO") : IMAGEFIELD;
        TBVField* f = ColumnOf(column);
        if (!f || f->IsNull()) return QString();
        QByteArray bytes = f->AsBytes();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QString type;
        // The buffer is read only to detect the picture kind, which becomes the file extension.
        ImageDecodeType(buffer, type);
        // A picture of no known kind cannot be printed: no logo.
        if (type.isEmpty()) return QString();
        // Each call removes and rewrites logoreport.<kind> in the temp folder; a failed open or
        // short write raises an error.
        const QString file = FileDirTemp() + QStringLiteral("logoreport.") + type;
        if (QFile::exists(file)) QFile::remove(file);
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) RaiseError(QStringLiteral("Não foi possível gravar o arquivo ") + file);
        return file;
    });
}

void TCaseEmpresa::AdjustReport()
{
    guardedNoDepth([&] {
        OpenLogged();
        // Starts from the current header values, so values other than the logo and the four lines
        // are kept; the same logo goes to SetFiscalLogoFile.
        TBVReportHeaderValues v = ReportHeaderValues();
        v.ReportLogoFile = GetLogotipo();
        v.ReportHeader1 = GetFieldValueStr(QStringLiteral("EMP_LINHA1"));
        v.ReportHeader2 = GetFieldValueStr(QStringLiteral("EMP_LINHA2"));
        v.ReportHeader3 = GetFieldValueStr(QStringLiteral("EMP_LINHA3"));
        v.ReportHeader4 = GetFieldValueStr(QStringLiteral("EMP_LINHA4"));
        SetReportHeaderValues(v);
        SetFiscalLogoFile(v.ReportLogoFile);
    });
}

bool TCaseEmpresa::UpdateCodigoCidade()
{
    return guardedNoDepth(false, [&] {
        // A code of 0 means the city and UF were not found; the code field then keeps its value,
        // and the false result makes the save check refuse.
        const int c = IbgeCodigoMunicipioInt(GetFieldValueStr(QStringLiteral("EMP_ENDMUN")), GetFieldValueStr(QStringLiteral("EMP_ENDUF")));
        if (c != 0) SetFieldValueInt(QStringLiteral("EMP_ENDMUNCOD"), c);
        return c != 0;
    });
}

bool TCaseEmpresa::UpdateCodigoCidadeICMS()
{
    return guardedNoDepth(false, [&] {
        const int c = IbgeCodigoMunicipioInt(GetFieldValueStr(QStringLiteral("EMP_ICMS_MUN")), GetFieldValueStr(QStringLiteral("EMP_ICMS_UF")));
        if (c != 0) SetFieldValueInt(QStringLiteral("EMP_ICMS_MUNCOD"), c);
        return c != 0;
    });
}

bool TCaseEmpresa::UpdateCodigoPais()
{
    return guardedNoDepth(false, [&] {
        // Same rule for the country: 0 leaves EMP_ENDPAISCOD unchanged and returns false.
        const int c = BacenCodigoPaisInt(GetFieldValueStr(QStringLiteral("EMP_ENDPAIS")));
        if (c != 0) SetFieldValueInt(QStringLiteral("EMP_ENDPAISCOD"), c);
        return c != 0;
    });
}

void TCaseEmpresa::CreateMemoryLookup(QComboBox* combo)
{
    guardedNoDepth([&] {
        // Any previous lookup is destroyed first, so at most one exists; the combo lists active
        // companies by fantasy name and yields EMP_UUID as its value.
        Start();
        DestroyMemoryLookup();
        CompanyLookupList = std::make_unique<TMemoryLookup>();
        CompanyLookupList->CreateLookup(DBManager, combo, QStringLiteral("EMP_FANTASIA"), QStringLiteral("EMP_UUID"),
                                        QStringLiteral("SELECT EMP_UUID, EMP_FANTASIA FROM EMPRESA WHERE EMP_ATIVO = 1 ORDER BY EMP_FANTASIA"));
    });
}

void TCaseEmpresa::DestroyMemoryLookup()
{
    guardedNoDepth([&] {
        if (!CompanyLookupList) return;
        CompanyLookupList->DestroyLookup();
        CompanyLookupList.reset();
    });
}

QString TCaseEmpresa::GetMemoryLookupUUID()
{
    return guardedNoDepth(QString(), [&] { return CompanyLookupList ? CompanyLookupList->GetLookupValue() : QString(); });
}

// ---------------------------------------------------------------------------------------------
// Sharing.

QString TCaseEmpresa::GetNivelRequeridoCompartilha(TCaseForm* module)
{
    // A null module needs only the lowest level; a module that has not started is started first so
    // its ID is loaded.
    return guardedNoDepth(QStringLiteral("itemIsolado"), [&] {
        if (!module) return QStringLiteral("itemIsolado");
        if (!module->Started) module->Start();
        return CompartilhaNivelRequerido(module->ID);
    });
}

QString TCaseEmpresa::GetSQLExtraCompartilha(TCaseForm* module)
{
    return guardedNoDepth(QString(), [&] {
        if (!module) return QString();
        if (!module->Started) module->Start();
        return CompartilhaSQLExtra(module->ID);
    });
}

bool TCaseEmpresa::PodeVerTudo(TCaseForm* module) { return PodeVerTudo(GetNivelRequeridoCompartilha(module)); }

bool TCaseEmpresa::PodeVerTudo(const QString& levelName)
{
    return guardedNoDepth(false, [&] {
        OpenLogged();
        // A company at itemParcial2 (3) sees every PESSOA row, which needs itemParcial1 (2), but
        // not every CAIXA row, which needs itemTotal (5).
        return CompartilhaNivelNumero(GetFieldValueStr(QStringLiteral("EMP_COMPARTILHA"))) >= CompartilhaNivelNumero(levelName);
    });
}

QString TCaseEmpresa::GetSQLCompartilha(const QString& sql, const QString& extra, const QString& level, const QString& table)
{
    return guardedNoDepth(sql, [&] {
        // A module the company may see fully keeps its statement unchanged.
        if (PodeVerTudo(level)) return sql;
        // For table T and key k, with the PESSOA extra, this reads "T.EMP_UUID = 'k' OR
        // PES_IDINTERNO IS NOT NULL"; with an empty statement the result is " WHERE (" + that +
        // ")".
        const QString inner = table + QStringLiteral(".EMP_UUID = ") + quoted(LoginKeys().EmpresaUUID) + QLatin1Char(' ') + extra;
        const QString cond = QLatin1Char('(') + inner + QLatin1Char(')');
        if (sql.trimmed().isEmpty()) return QStringLiteral(" WHERE ") + cond;
        // The module's own condition goes in parentheses before the filter, so an OR in it cannot
        // widen what the company sees.
        const bool hasWhere = sql.trimmed().startsWith(QLatin1String("WHERE"), Qt::CaseInsensitive)
                              || !DBManager->ExtractSQL(sql)->WhereClause.trimmed().isEmpty();
        // A WHERE is found either at the start of the text or in the clause ExtractSQL parses;
        // with one, the bare inner condition is added, without one, the parenthesised form.
        return DBManager->AddConditionToSQL(sql, hasWhere ? inner : cond);
    });
}

QString TCaseEmpresa::GetCondicaoCompartilha(TCaseForm* module)
{
    return guardedNoDepth(QString(), [&] {
        // Built from an empty statement, the filter is " WHERE (cond)" or empty; removing the
        // first WHERE and trimming leaves "(cond)".
        if (!module) return QString();
        const QString f = GetSQLCompartilha(QString(), GetSQLExtraCompartilha(module), GetNivelRequeridoCompartilha(module),
                                            module->TABLENAME);
        return replaceFirstWhere(f, QString()).trimmed();
    });
}

void TCaseEmpresa::AdjustFormVisibility(TCaseForm* module)
{
    guardedNoDepth([&] {
        if (!module) return;
        if (!module->Started) module->Start();
        const QString level = GetNivelRequeridoCompartilha(module);
        const QString extra = GetSQLExtraCompartilha(module);
        // Both statements are rebuilt from BaseSQL and an empty base on every call, so repeated
        // views do not stack filters.
        module->SQL = GetSQLCompartilha(module->BaseSQL, extra, level, module->TABLENAME);
        const QString f = GetSQLCompartilha(QString(), extra, level, module->TABLENAME);
        for (auto& s : module->Searches) {
            const QString base = s->BaseSQL;
            // A search with no base statement gets the bare filter "WHERE (cond)", or nothing.
            if (base.trimmed().isEmpty()) {
                s->SQL = f.trimmed();
                continue;
            }
            const bool hasWhere = base.contains(QStringLiteral("WHERE "), Qt::CaseInsensitive);
            // "WHERE x = 1" becomes "WHERE (x = 1)", and appending the filter with its WHERE
            // turned into AND gives "WHERE (x = 1)  AND (cond)".
            const QString wrapped = hasWhere ? replaceFirstWhere(base, QStringLiteral("WHERE (")) + QLatin1Char(')') : base;
            s->SQL = f.isEmpty() ? wrapped : wrapped + replaceFirstWhere(f, QStringLiteral(" AND "));
        }
    });
}

void TCaseEmpresa::AdjustFieldVisibility(TCaseField* field)
{
    guardedNoDepth([&] {
        // Skipped when module or lookup module is missing, or when the field was registered
        // through cekRefreshLookupSql.
        if (!field || !field->Module || !field->LookupModule) return;
        const QString key = field->Module->ID + QLatin1Char('.') + field->GetID() + QLatin1Char(';');
        if (ManagedLookupFields().contains(key)) return;
        TCaseForm* lookup = field->LookupModule;
        // Filtered by the lookup module's level, extra and table rather than the field's own
        // module, and rebuilt from LISTSQLBase each time.
        field->LISTSQL = GetSQLCompartilha(field->LISTSQLBase, GetSQLExtraCompartilha(lookup),
                                           GetNivelRequeridoCompartilha(lookup), lookup->TABLENAME);
    });
}

void TCaseEmpresa::AdjustCompartilha(TCaseForm* module, TCaseEventKind kind, TCaseItem* item, int phase)
{
    guardedNoDepth([&] {
        if (phase != 0 || !module) return;
        auto* field = dynamic_cast<TCaseField*>(item);
        switch (kind) {
        case cekRefreshLookupSql:
            if (field) {
                // The key is appended only when absent, under the same mutex the accessors use.
                const QString key = module->ID + QLatin1Char('.') + field->GetID() + QLatin1Char(';');
                std::lock_guard lock(managedMutex());
                if (!managed().contains(key)) managed() += key;
            }
            break;
        case cekView: AdjustFormVisibility(module); break;
        case cekUpdateControl:
            // Only lookup fields with a list statement and a lookup module are filtered, never the
            // field named EMP_UUID in any letter case.
            if (field && field->FIELDTYPE == cftLookup && !field->LISTSQL.trimmed().isEmpty() && field->LookupModule
                && field->FIELDNAME.compare(QLatin1String("EMP_UUID"), Qt::CaseInsensitive) != 0)
                AdjustFieldVisibility(field);
            break;
        default: break;
        }
    });
}

// ---------------------------------------------------------------------------------------------

void TCaseEmpresa::handleEvent(TCaseForm* sender, const QString& id, TCaseEventKind kind, int phase, TCaseItem* item)
{
    // The common event hub runs first for every phase; a true result calls Abort.
    if (CaseTrataEvento(sender, id, kind, phase, item)) Abort();
    if (phase != 0) return;
    // A non-null, valid EMP_IDINTERNO marks the built-in company, which may be neither deleted nor
    // cloned.
    auto interna = [&] { return !GetFieldValue(QStringLiteral("EMP_IDINTERNO")).isNull() && GetFieldValue(QStringLiteral("EMP_IDINTERNO")).isValid(); };
    auto filled = [&](const char* name) { return !GetFieldValueStr(QLatin1String(name)).trimmed().isEmpty(); };
    switch (kind) {
    case cekDelete:
        if (interna()) {
            DialogError(QStringLiteral("Esta empresa é utilizada como \"padrão\" pelo sistema e, por isso, não pode ser removida!"));
            Abort();
        }
        break;
    case cekCloneRecord:
        if (interna()) {
            DialogError(QStringLiteral("Esta empresa é utilizada como \"padrão\" pelo sistema e, por isso, não pode ser clonada (para evitar erros)!"));
            Abort();
        }
        break;
    case cekSave:
        // Each location check runs only when one of its fields is filled; a passing check also
        // stores the code it found.
        if ((filled("EMP_ENDMUN") || filled("EMP_ENDUF")) && !UpdateCodigoCidade()) {
            DialogError(QStringLiteral("A cidade e/ou uf informada é inválida, corrija o cadastro para salvar!"));
            Abort();
        }
        if ((filled("EMP_ICMS_MUN") || filled("EMP_ICMS_UF")) && !UpdateCodigoCidadeICMS()) {
            DialogError(QStringLiteral("A cidade e/ou uf do fato gerador do ICMS informada é inválida, corrija o cadastro para salvar!"));
            Abort();
        }
        if (filled("EMP_ENDPAIS") && !UpdateCodigoPais()) {
            DialogError(QStringLiteral("O país informado é inválido, corrija o cadastro para salvar!"));
            Abort();
        }
        break;
    case cekReport: {
        auto* report = dynamic_cast<TCaseReport*>(item);
        // Passes the title "da empresa " plus the fantasy name, and the current row's key.
        if (report && report->ID == QLatin1String("DOCUMENTO") && documentoExecutar())
            documentoExecutar()(this, QStringLiteral("da empresa ") + GetFieldValueStr(QStringLiteral("EMP_FANTASIA")), GetKeyValue());
        break;
    }
    case cekFieldButton: {
        auto* field = dynamic_cast<TCaseField*>(item);
        // The street field's button runs the CEP query with the six address field names to fill.
        if (field && field->GetID() == QLatin1String("EMP_ENDLOG"))
            ConsultarCep(QStringLiteral("EMP_ENDLOG"), QStringLiteral("EMP_ENDCOM"), QStringLiteral("EMP_ENDCEP"),
                         QStringLiteral("EMP_ENDUF"), QStringLiteral("EMP_ENDMUN"), QStringLiteral("EMP_ENDBAI"));
        break;
    }
    default: break;
    }
}
