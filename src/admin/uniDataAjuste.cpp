/*
 * Keeps the program's settings (the AJUSTE table) in step with a catalogue read from "ajustes.xml"
 * in the configuration folder, and answers the other layers' reads of setting values. Start loads
 * the catalogue into Items; SetDefaultValues writes each listed item's default into the table, and
 * ApplyAllAjustes and ApplyAjuste carry the effects of the few settings that change other parts of
 * the program. GetConfigValue and its typed variants read the table directly, while handler drives
 * the settings edit window: the value field is retyped per setting, the display mode is edited
 * through a hook, and saves and restores apply the setting at once. The program-wide instance is
 * made on first use; a higher layer fills the hooks with SetAjusteHooks.
 */
#include "uniDataAjuste.h"

#include "datamodule.h"
#include "libDB.h"
#include "libDBDataset.h"
#include "libDialogSeam.h"
#include "libReportHeader.h"
#include "libfiles.h"
#include "libformat.h"
#include "libtrace.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace {
// The higher layer's hooks; each is tested before it is called, so an empty hook just skips its
// step.
TAjusteHooks gHooks;
// The program-wide instance, made by CaseAjuste on first use and released by CaseAjusteFree.
std::unique_ptr<TCaseAjuste> gAjuste;

// The display mode setting's key: its value goes to SetCaseHiddenFields, and its edit goes through
// the ModoExibeCase hook instead of the edit window.
const QString kModoExibicao = QStringLiteral("cfgModoExibicao");
// The settings whose value field gets the frame built by the FrameRecibo hook when its control is
// created or updated.
const QStringList& ReciboKeys()
{
    static const QStringList keys = {QStringLiteral("cfgDetContratoReciboCliente"), QStringLiteral("cfgDetContratoReciboRepasse"),
                                     QStringLiteral("cfgDetContratoReciboDireto"), QStringLiteral("cfgDetContratoBoleto")};
    return keys;
}

// Turns a text into an SQL literal by doubling its quotes, e.g. O'Brien becomes 'O''Brien';
// GetConfigIdent uses it to build its row filter.
QString Quoted(QString s) { return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); }

// A catalogue value: the escapes for line break, ">" and "<", in that order.
QString Unescape(QString s)
{
    // Example: "a[#MAIOR#]b[#LB#]c" becomes "a>b", a CR LF pair, then "c".
    s.replace(QLatin1String("[#LB#]"), QLatin1String("\r\n"));
    s.replace(QLatin1String("[#MAIOR#]"), QLatin1String(">"));
    s.replace(QLatin1String("[#MENOR#]"), QLatin1String("<"));
    return s;
}

// Matches the catalogue's type name against every name of the enumeration, exactly and in case; a
// name matching none gives cftBoolean.
TCaseFieldType CaseTypeOf(const QString& name)
{
    for (int i = 0; i < TBVEnumHelper<TCaseFieldType>::Count(); ++i)
        if (TBVEnumHelper<TCaseFieldType>::EnumToString(TCaseFieldType(i)) == name) return TCaseFieldType(i);
    return cftBoolean;
}

// The text of an element up to its first child element.
QString ElementText(QXmlStreamReader& x)
{
    // Example: <NOME>ab<X>q</X>cd</NOME> gives "ab": text after the first child is dropped, and
    // the child's own text never counts.
    QString text;
    bool first = true;
    while (!x.atEnd()) {
        x.readNext();
        // Only the element's own end ends the loop: a child's end is consumed by
        // skipCurrentElement. The reader stops on the end tag, so the caller's
        // readNextStartElement moves on to the next sibling.
        if (x.isEndElement()) break;
        if (x.isStartElement()) {
            first = false;
            x.skipCurrentElement();
            continue;
        }
        if (first && (x.isCharacters() || x.isCDATA())) text += x.text();
    }
    return text;
}
} // namespace

// Replaces every hook at once; a hook left out of the new set becomes empty.
void SetAjusteHooks(TAjusteHooks hooks) { gHooks = std::move(hooks); }

// The first call makes the instance and marks it MainDatabase = 1; later calls return the same one
// until CaseAjusteFree.
TCaseAjuste* CaseAjuste()
{
    if (!gAjuste) {
        gAjuste = std::make_unique<TCaseAjuste>();
        gAjuste->MainDatabase = 1;
    }
    return gAjuste.get();
}

// After this the next CaseAjuste call makes a fresh instance, which must be started again and
// reloads the catalogue.
void CaseAjusteFree() { gAjuste.reset(); }

// DefinitionFile names the module's own definition; the settings catalogue is a different file,
// named by CatalogueFile.
TCaseAjuste::TCaseAjuste() { DefinitionFile = QStringLiteral("ajuste.xml"); }

TCaseAjuste::~TCaseAjuste() { Items.clear(); }

// The catalogue's path: the configuration folder followed by "ajustes.xml".
QString TCaseAjuste::CatalogueFile() { return FileDirConfigura() + QStringLiteral("ajustes.xml"); }

// Runs once per instance; SetDefaultValues, ApplyAllAjustes and GetConfigIdent call it first, so
// the catalogue is read before they use Items or the dataset.
void TCaseAjuste::Start()
{
    if (Started) return;
    // Takes the data module's database manager when there is one; otherwise DBManager keeps what
    // it held, and SetDefaultValues refuses to run without it.
    if (dmDados() && dmDados()->DBManager) DBManager = dmDados()->DBManager.get();
    // The record events of this module go through handler, which is set before the base start
    // runs.
    OnCaseEvent = [this](TCaseForm* sender, const QString& id, TCaseEventKind kind, int phase, TCaseItem* item) {
        handler(sender, id, kind, phase, item);
    };
    TCaseForm::Start();
    // The catalogue is loaded after the base start, so Items is filled only once the module is
    // started.
    LoadFromFile();
}

void TCaseAjuste::LoadFromFile()
{
    guarded([&] {
        // Items is cleared first, so a missing catalogue leaves the module with no items;
        // SetDefaultValues then writes nothing and deletes nothing.
        Items.clear();
        const QString file = CatalogueFile();
        if (!QFileInfo::exists(file)) {
            DialogError(QStringLiteral("O arquivo de configuração ") + file + QStringLiteral(" não foi encontrado!\r\n")
                        + QStringLiteral("O sistema pode não funcionar adequadamente sem este arquivo!"));
            return;
        }
        QFile f(file);
        // An unreadable file raises the error; a file that is absent only warns and returns, as
        // the text above says.
        if (!f.open(QIODevice::ReadOnly)) RaiseError(QStringLiteral("Não foi possível ler o arquivo ") + file + QLatin1Char('!'));
        QXmlStreamReader x(&f);
        std::vector<std::unique_ptr<TAjusteItem>> read;
        // The root must be CONFIG in any case; with another root no item is read, and Items ends
        // up empty.
        if (x.readNextStartElement() && x.name().toString().toUpper() == QLatin1String("CONFIG")) {
            // Every child of the root is taken as one item, whatever its tag is.
            while (x.readNextStartElement()) {
                auto item = std::make_unique<TAjusteItem>();
                // Field tags are compared in upper case; unknown tags are ignored, and a tag given
                // twice keeps its last value.
                while (x.readNextStartElement()) {
                    const QString n = x.name().toString().toUpper();
                    // The text is unescaped before the list splits below, so a LISTITEMS value
                    // such as "A;B" becomes two lines.
                    const QString v = Unescape(ElementText(x));
                    if (n == QLatin1String("UUID")) item->UUID = v;
                    else if (n == QLatin1String("CATEGORIA")) item->Categoria = v;
                    else if (n == QLatin1String("NOME")) item->Nome = v;
                    else if (n == QLatin1String("DETALHES")) item->Detalhes = v;
                    else if (n == QLatin1String("IDCONFIG")) item->IdConfig = v;
                    else if (n == QLatin1String("VALUE")) item->Value = v;
                    else if (n == QLatin1String("BOOLFORMAT")) item->BoolFormat = v;
                    else if (n == QLatin1String("LISTITEMS")) item->ListItems = QString(v).replace(QLatin1Char(';'), QLatin1String("\r\n"));
                    else if (n == QLatin1String("LISTVALUES")) item->ListValues = QString(v).replace(QLatin1Char(';'), QLatin1String("\r\n"));
                    else if (n == QLatin1String("CASETYPE")) item->CaseType = CaseTypeOf(v.trimmed());
                }
                read.push_back(std::move(item));
            }
        }
        // Items takes the parsed list only after this test on the XML error.
        if (x.hasError())
            RaiseError(QStringLiteral("O arquivo de configuração ") + file + QStringLiteral(" não pôde ser lido: ") + x.errorString());
        Items = std::move(read);
    });
}

// A linear search by UUID, exact and case-sensitive; the first match wins and an unlisted key
// gives null. Items is filled only by Start, so before it every key is unlisted.
TAjusteItem* TCaseAjuste::FindConfig(const QString& key)
{
    for (const auto& i : Items)
        if (i->UUID == key) return i.get();
    return nullptr;
}

void TCaseAjuste::SetDefaultValues()
{
    guarded([&] {
        // Start loads the catalogue, so Items holds the current listing before the rows are
        // written.
        Start();
        if (!DBManager) RaiseError(QStringLiteral("Base de dados não disponível!"));
        for (const auto& i : Items) {
            // The server's date marks the catalogue's listing: workstations with wrong clocks agree.
            DBManager->ExecuteSQL(QStringLiteral("UPDATE OR INSERT INTO AJUSTE (AJU_UUID, AJU_CATEGORIA, AJU_NOME, AJU_DETALHES, "
                                                 "AJU_IDCONFIG, AJU_PADRAO, AJU_LASTLOAD) VALUES (:UUID, :CATEGORIA, :NOME, "
                                                 ":DETALHES, :IDCONFIG, :PADRAO, CURRENT_DATE) MATCHING (AJU_UUID)"),
                                  {{QStringLiteral("UUID"), i->UUID},
                                   {QStringLiteral("CATEGORIA"), i->Categoria},
                                   {QStringLiteral("NOME"), i->Nome},
                                   {QStringLiteral("DETALHES"), i->Detalhes},
                                   {QStringLiteral("IDCONFIG"), i->IdConfig},
                                   {QStringLiteral("PADRAO"), i->Value}});
        }
        // The upsert sets only the default column, so a stored value is kept; a new row has no
        // value yet and gets its default here.
        DBManager->ExecuteSQL(QStringLiteral("UPDATE AJUSTE SET AJU_VALOR = AJU_PADRAO WHERE AJU_VALOR IS NULL"));
        // A missing or unreadable catalogue lists nothing: the stored settings are kept then.
        if (!Items.empty())
            DBManager->ExecuteSQL(QStringLiteral("DELETE FROM AJUSTE WHERE AJU_LASTLOAD < CURRENT_DATE-2"));
        // The dataset is closed so its next opening shows the rewritten rows.
        if (Dataset) Dataset->Close();
    });
}

// Walks every stored row and applies it with createProducts false, so the tip and top-up products
// are never made here, only the display and header effects. If the dataset cannot be opened,
// nothing is applied.
void TCaseAjuste::ApplyAllAjustes()
{
    guarded([&] {
        Start();
        if (!OpenDataset()) return;
        Dataset->First();
        while (!Dataset->Eof()) {
            ApplyAjuste(false);
            Dataset->Next();
        }
        Dataset->Close();
    });
}

// Acts on the dataset's current row; a closed dataset applies nothing. Only four keys have an
// effect; any other setting is left alone.
void TCaseAjuste::ApplyAjuste(bool createProducts)
{
    guarded([&] {
        if (!Dataset || !Dataset->Active()) return;
        const QString key = GetFieldValueStr(QStringLiteral("AJU_UUID"));
        const QString value = GetFieldValueStr(QStringLiteral("AJU_VALOR"));
        if (key == QLatin1String("cfgReportCab")) {
            if (!value.trimmed().isEmpty()) {
                // A name that is not an alignment falls back to rhLeft; a blank value leaves the
                // current alignment as it is.
                const TBVReportHeader align = TBVEnumHelper<TBVReportHeader>::FindEnum(value.trimmed())
                                                  ? TBVEnumHelper<TBVReportHeader>::StringToEnum(value.trimmed())
                                                  : TBVReportHeader::rhLeft;
                SetReportHeaderAlign(TBVEnumHelper<TBVReportHeader>::EnumToString(align));
            }
        } else if (key == QLatin1String("cfgPDVGorjetaPercentual")) {
            // The value is trimmed first, so " 0 " also skips the hook; any other value, an empty
            // one included, calls it when products may be made.
            if (createProducts && value.trimmed() != QLatin1String("0") && gHooks.CriaGorjeta) gHooks.CriaGorjeta();
        } else if (key == QLatin1String("cfgPDVTEFRecarga")) {
            if (createProducts && value.trimmed() != QLatin1String("0") && gHooks.CriaRecargaCelular) gHooks.CriaRecargaCelular();
        } else if (key == kModoExibicao) {
            // The value is passed as stored, also when it is empty.
            SetCaseHiddenFields(value);
        }
    });
}

// Reads the table directly, not through the dataset, so the current row stays where it is. It
// works before Start by falling back to the data module's manager, and gives an empty text when no
// manager exists.
QString TCaseAjuste::GetConfigValue(const QString& key)
{
    return guarded(QString(), [&] {
        TBVDBManager* db = DBManager ? DBManager : (dmDados() ? dmDados()->DBManager.get() : nullptr);
        if (!db) return QString();
        return db->GetValueString(QStringLiteral("SELECT AJU_VALOR FROM AJUSTE WHERE AJU_UUID = :KEY"),
                                  {{QStringLiteral("KEY"), key}});
    });
}

// Base 10 after trimming: " 12 " gives 12, while "12a" and "0x10" give 0.
int TCaseAjuste::GetConfigValueInt(const QString& key)
{
    bool ok = false;
    const int v = GetConfigValue(key).trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

// The value is trimmed first; text that StrToFloatDef cannot read gives 0.
double TCaseAjuste::GetConfigValueFloat(const QString& key)
{
    return StrToFloatDef(GetConfigValue(key).trimmed(), 0);
}

// True only when the stored value equals the format's second part exactly, with no trimming. The
// format comes from the catalogue, which is filled only after Start.
bool TCaseAjuste::GetConfigValueBool(const QString& key)
{
    return guarded(false, [&] {
        const TAjusteItem* item = FindConfig(key);
        // An unlisted key uses "0;1;-;": it splits into "0", "1", "-" and "", so it counts three
        // items and "1" is the true text. A listed item's format is used as it stands, even when
        // blank.
        const QString format = item ? item->BoolFormat : QStringLiteral("0;1;-;");
        const QStringList parts = format.split(QLatin1Char(';'));
        // "0;" splits into two parts of which the second is empty: a format of one item.
        const int items = int(parts.size()) - (format.endsWith(QLatin1Char(';')) ? 1 : 0);
        // Example: "S;" counts one item and gives false; "N;S" counts two and is true for "S".
        if (items < 2) return false;
        return GetConfigValue(key) == parts[1];
    });
}

// Reopens the module's own dataset on the one row of that key, so its earlier rows and position
// are lost. No row, or a blank code, gives an empty text.
QString TCaseAjuste::GetConfigIdent(const QString& key)
{
    return guarded(QString(), [&] {
        Start();
        if (!OpenDataset(QStringLiteral("WHERE AJU_UUID = ") + Quoted(key)) || Dataset->IsEmpty()) return QString();
        const QString code = GetFieldValueStr(QStringLiteral("AJU_IDCONFIG")).trimmed();
        if (code.isEmpty()) return QString();
        return QStringLiteral("É possível ajustar isso alterando a configuração código ") + code
               + QStringLiteral(" em \"ajustes globais\".");
    });
}

// Retypes the value field of the current row to the catalogue type of its setting; a setting
// absent from the catalogue raises the error before the field is touched.
void TCaseAjuste::AdjustControl()
{
    guarded([&] {
        const QString key = GetFieldValueStr(QStringLiteral("AJU_UUID"));
        const TAjusteItem* item = FindConfig(key);
        TCaseField* field = FieldByName(QStringLiteral("AJU_VALOR"));
        if (!item) RaiseError(QStringLiteral("A configuração ") + key + QStringLiteral(" não está no catálogo de ajustes!"));
        if (!field) return;
        // The listed kinds become their variants marked NoDB; every other kind is copied as it is.
        switch (item->CaseType) {
        case cftBoolean: field->FIELDTYPE = cftNoDBBoolean; break;
        case cftDate: field->FIELDTYPE = cftNoDBDate; break;
        case cftTime:
            field->FIELDTYPE = cftNoDBTime;
            field->EDITFORMAT = QStringLiteral("HH:MM");
            break;
        case cftNumeric: field->FIELDTYPE = cftNoDBNumeric; break;
        case cftText: field->FIELDTYPE = cftNoDBText; break;
        case cftLookup: field->FIELDTYPE = cftNoDBLookup; break;
        default: field->FIELDTYPE = item->CaseType; break;
        }
        // A blank format gets the same default that GetConfigValueBool uses for unlisted keys.
        field->SetBoolFormat(item->BoolFormat.trimmed().isEmpty() ? QStringLiteral("0;1;-;") : item->BoolFormat);
        field->LISTITEMS = CaseDefinitionLines(item->ListItems);
        field->LISTVALUES = CaseDefinitionLines(item->ListValues);
        // The column's own edit format is cleared after the field is set.
        if (TBVField* column = field->GetField()) column->EditFormat.clear();
    });
}

// Copies the row's default into its value after the user confirms, then saves and applies it. A
// failed save cancels the edit, so nothing is applied and no message is shown.
void TCaseAjuste::RestoreDefault()
{
    guarded([&] {
        if (GetKeyValue().isEmpty()) {
            DialogError(QStringLiteral("Nenhuma configuração selecionada!"));
            return;
        }
        if (!DialogQuestion(QStringLiteral("Deseja restaurar o valor padrão deste campo?"))) return;
        Dataset->Edit();
        SetFieldValueStr(QStringLiteral("AJU_VALOR"), GetFieldValueStr(QStringLiteral("AJU_PADRAO")));
        // Here the data module's manager comes first, and the module's own is the fallback, the
        // reverse of GetConfigValue.
        TBVDBManager* db = dmDados() && dmDados()->DBManager ? dmDados()->DBManager.get() : DBManager;
        if (!db->ApplyPost(Dataset)) {
            Dataset->Cancel();
            return;
        }
        // Applied with createProducts true, so restoring a nonzero tip or top-up setting calls its
        // hook.
        ApplyAjuste(true);
        DialogInfo(QStringLiteral("Valor restaurado!"));
    });
}

// Does nothing until the value field has its input control; then it sets the height to 150 and
// lets the hook build the frame. bound is true when the control is being updated.
void TCaseAjuste::AdjustFrameRecibo(bool bound)
{
    guarded([&] {
        TCaseField* field = FieldByName(QStringLiteral("AJU_VALOR"));
        if (!field || !field->ControlInput) return;
        field->HEIGHT = 150;
        if (gHooks.FrameRecibo) gHooks.FrameRecibo(this, field, bound, GetFieldValueStr(QStringLiteral("AJU_UUID")));
    });
}

void TCaseAjuste::handler(TCaseForm* sender, const QString& id, TCaseEventKind kind, int phase, TCaseItem* item)
{
    // The event hub's answer comes first: when it reports the event blocked, the event is aborted.
    if (CaseTrataEvento(sender, id, kind, phase, item)) Abort();
    switch (kind) {
    // Phase 0 of opening the input: the field must take this setting's type before the windows are
    // rebuilt.
    case cekInput:
        if (phase == 0) {
            // The windows are built again for the kind of this setting.
            if (Input) Input->Finish();
            if (Search) Search->Finish();
            AdjustControl();
        }
        break;
    case cekEdit:
        // The display mode is edited only through the hook. It receives the current hidden list,
        // the compact preset and the ignored forms, and edits the list in place; a true answer
        // saves and applies the new list.
        if (phase == 0 && GetFieldValueStr(QStringLiteral("AJU_UUID")) == kModoExibicao) {
            QString hidden = GetFieldValueStr(QStringLiteral("AJU_VALOR"));
            if (gHooks.ModoExibeCase && gHooks.ModoExibeCase(hidden, GetCaseModoCompacto(), GetCaseModoIgnoreForms())) {
                Dataset->Edit();
                SetFieldValueStr(QStringLiteral("AJU_VALOR"), hidden);
                if (!DBManager->ApplyPost(Dataset)) Dataset->Cancel();
                else ApplyAjuste(true);
            }
            // Reached whether or not the hook changed anything.
            Abort();   // the generic edit window never opens for it
        }
        break;
    case cekSave:
        // Phase 1 of a save, once the row is stored: the saved value takes effect with products
        // allowed.
        if (phase == 1) ApplyAjuste(true);
        break;
    case cekAction:
        if (phase == 0) {
            // The action's ID comes from the item when it is an action, and otherwise from the
            // event's id.
            auto* a = dynamic_cast<TCaseAction*>(item);
            if ((a ? a->ID : id) == QLatin1String("APADRAO")) RestoreDefault();
        }
        break;
    case cekCreateControl:
    case cekUpdateControl:
        // Phase 1, once the control exists; the frame is made for the value field of the receipt
        // settings only.
        if (phase == 1) {
            auto* f = dynamic_cast<TCaseField*>(item);
            const QString fid = f ? f->GetID() : id;
            if (fid == QLatin1String("AJU_VALOR") && ReciboKeys().contains(GetFieldValueStr(QStringLiteral("AJU_UUID"))))
                AdjustFrameRecibo(kind == cekUpdateControl);
        }
        break;
    default: break;
    }
}

// Example of the result: "{AJUSTE}{CONTRATOIRRF}" and so on, one pair of braces per name for all
// 21 names. The text is built again on each call.
QString TCaseAjuste::GetCaseModoIgnoreForms()
{
    static const char* const forms[] = {"AJUSTE", "CONTRATOIRRF", "CFEPAGTO", "CTECARTA", "CTEINUTILIZA",
                                        "PRODUTOPRODPROGRAMADA", "DOCEMITIDO", "ETIQUETA", "ETIQUETALAYOUT",
                                        "FRETAMENTOFORMA", "FISCALNUMERO", "IBPT", "LOCAFORMA", "NFECARTA",
                                        "NFEINUTILIZA", "PRODUTOMATERIAPRIMA", "PRODUTOGTIN", "PRODUTOPROMO",
                                        "USUARIO", "VENDAFORMA", "VENDAIMAGEM"};
    QString out;
    for (const char* f : forms) out += QLatin1Char('{') + QLatin1String(f) + QLatin1Char('}');
    return out;
}

// Entries have the form {MODULE-FIELD}, e.g. {PESSOA-PES_SITE}; the whole string is a single
// static built once.
QString TCaseAjuste::GetCaseModoCompacto()
{
    // The fields deemed least relevant, by module.
    static const QString preset = QStringLiteral(
        "{CFEDET-CDE_DET_OBSFISCODET}{CFEDET-CDE_PIS_QBCPROD}{CFEDET-CDE_PIS_VALIQPROD}"
        "{CFEDET-CDE_PISST_QBCPROD}{CFEDET-CDE_PISST_VALIQPROD}{CFEDET-CDE_COFINS_QBCPROD}"
        "{CFEDET-CDE_COFINS_VALIQPROD}{CFEDET-CDE_COFINSST_QBCPROD}{CFEDET-CDE_COFINSST_VALIQPROD}"
        "{CFEDET-CDE_ISSQN_VDEDUCISSQN}{CTE-CTE_COMPL_XCARACAD}{CTE-CTE_COMPL_XCARACSER}{CTE-CTE_COMPL_XEMI}"
        "{CTE-CTE_INFCTESUB_CHCTE}{CTE-CTE_INFCTESUB_REFCTEANU}{CTE-CTE_INFCTESUB_REFNFE}"
        "{CTE-CTE_INFCTESUB_REFNF_CNPJCPF}{CTE-CTE_INFCTESUB_REFNF_MODELO}{CTE-CTE_INFCTESUB_REFNF_SERIE}"
        "{CTE-CTE_INFCTESUB_REFNF_SUBSERIE}{CTE-CTE_INFCTESUB_REFNF_NRO}{CTE-CTE_INFCTESUB_REFNF_VALOR}"
        "{CTE-CTE_INFCTESUB_REFNF_DEMI}{CTE-CTE_INFCTESUB_REFCTE}{CTE-CTE_INFCTECOMP_CHCTE}"
        "{CTE-CTE_INFCTEANU_CHCTE}{CTE-CTE_INFCTEANU_DEMI}{FUNCIONARIO-FUN_CARGO}"
        "{FUNCIONARIO-FUN_ESCOLARIDADE}{FUNCIONARIO-FUN_NATURALIDADE}{FUNCIONARIO-FUN_NACIONALIDADE}"
        "{FUNCIONARIO-FUN_VALIDADECARTSAUDE}{FUNCIONARIO-FUN_CTPS}{FUNCIONARIO-FUN_PIS}{FUNCIONARIO-FUN_CRECI}"
        "{FUNCIONARIO-FUN_ADMISSAO}{FUNCIONARIO-FUN_DEMISSAO}{HORARIO-HOR_INICIO3}{HORARIO-HOR_FIM3}"
        "{HORARIO-HOR_INICIO4}{HORARIO-HOR_FIM4}{LINHA-LIN_T3_HORASAIDA}{LINHA-LIN_T3_HORARETORNO}"
        "{LINHA-LIN_T3_KMSAIDA}{LINHA-LIN_T3_KMRETORNO}{LINHA-LIN_T4_HORASAIDA}{LINHA-LIN_T4_HORARETORNO}"
        "{LINHA-LIN_T4_KMSAIDA}{LINHA-LIN_T4_KMRETORNO}{LINHAGERA-LGE_T3_HORASAIDA}"
        "{LINHAGERA-LGE_T3_HORARETORNO}{LINHAGERA-LGE_T4_HORASAIDA}{LINHAGERA-LGE_T4_HORARETORNO}"
        "{NFE-NFE_AVULSA_CNPJ}{NFE-NFE_AVULSA_XORGAO}{NFE-NFE_AVULSA_MATR}{NFE-NFE_AVULSA_XAGENTE}"
        "{NFE-NFE_AVULSA_FONE}{NFE-NFE_AVULSA_UF}{NFE-NFE_AVULSA_NDAR}{NFE-NFE_AVULSA_DEMI}"
        "{NFE-NFE_AVULSA_VDAR}{NFE-NFE_AVULSA_REPEMI}{NFE-NFE_AVULSA_DPAG}{NFE-NFE_RETIRADA_CNPJCPF}"
        "{NFE-NFE_RETIRADA_XNOME}{NFE-NFE_RETIRADA_XLGR}{NFE-NFE_RETIRADA_NRO}{NFE-NFE_RETIRADA_XCPL}"
        "{NFE-NFE_RETIRADA_XBAIRRO}{NFE-NFE_RETIRADA_CMUN}{NFE-NFE_RETIRADA_XMUN}{NFE-NFE_RETIRADA_UF}"
        "{NFE-NFE_RETIRADA_CEP}{NFE-NFE_RETIRADA_CPAIS}{NFE-NFE_RETIRADA_XPAIS}{NFE-NFE_RETIRADA_FONE}"
        "{NFE-NFE_RETIRADA_EMAIL}{NFE-NFE_RETIRADA_IE}{NFE-NFE_ENTREGA_CNPJCPF}{NFE-NFE_ENTREGA_XNOME}"
        "{NFE-NFE_ENTREGA_XLGR}{NFE-NFE_ENTREGA_NRO}{NFE-NFE_ENTREGA_XCPL}{NFE-NFE_ENTREGA_XBAIRRO}"
        "{NFE-NFE_ENTREGA_CMUN}{NFE-NFE_ENTREGA_XMUN}{NFE-NFE_ENTREGA_UF}{NFE-NFE_ENTREGA_CEP}"
        "{NFE-NFE_ENTREGA_CPAIS}{NFE-NFE_ENTREGA_XPAIS}{NFE-NFE_ENTREGA_FONE}{NFE-NFE_ENTREGA_EMAIL}"
        "{NFE-NFE_ENTREGA_IE}{NFE-NFE_TOTAL_ICMSTOT_VICMSDESON}{NFE-NFE_TOTAL_ICMSTOT_VFCPUFDEST}"
        "{NFE-NFE_TOTAL_ICMSTOT_VICMSUFDEST}{NFE-NFE_TOTAL_ICMSTOT_VICMSUFREMET}"
        "{NFE-NFE_TOTAL_ICMSTOT_VFCPSTRET}{NFE-NFE_TOTAL_ICMSTOT_VII}{NFE-NFE_TOTAL_ICMSTOT_VIPIDEVOL}"
        "{NFE-NFE_TOTAL_ISSQNTOT_VDEDUCAO}{NFE-NFE_TOTAL_ISSQNTOT_VOUTRO}{NFE-NFE_TOTAL_ISSQNTOT_VDESCINCOND}"
        "{NFE-NFE_TOTAL_ISSQNTOT_VDESCCOND}{NFE-NFE_TOTAL_ISSQNTOT_VISSRET}{NFE-NFE_TOTAL_RETTRIB_VRETPIS}"
        "{NFE-NFE_TOTAL_RETTRIB_VRETCOFINS}{NFE-NFE_TOTAL_RETTRIB_VRETCSLL}{NFE-NFE_TOTAL_RETTRIB_VBCIRRF}"
        "{NFE-NFE_TOTAL_RETTRIB_VIRRF}{NFE-NFE_TOTAL_RETTRIB_VBCRETPREV}{NFE-NFE_TOTAL_RETTRIB_VRETPREV}"
        "{NFE-NFE_TRANSP_RETTRANSP_VSERV}{NFE-NFE_TRANSP_RETTRANSP_VBCRET}{NFE-NFE_TRANSP_RETTRANSP_PICMSRET}"
        "{NFE-NFE_TRANSP_RETTRANSP_VICMSRET}{NFE-NFE_TRANSP_RETTRANSP_CFOP}{NFE-NFE_TRANSP_RETTRANSP_CMUNFG}"
        "{NFE-NFE_TRANSP_VAGAO}{NFE-NFE_TRANSP_BALSA}{NFE-NFE_EXPORTA_UFSAIDAPAIS}"
        "{NFE-NFE_EXPORTA_XLOCEXPORTA}{NFE-NFE_EXPORTA_XLOCDESPACHO}{NFE-NFE_COMPRA_XNEMP}"
        "{NFE-NFE_COMPRA_XPED}{NFE-NFE_COMPRA_XCONT}{NFE-NFE_CANA_SAFRA}{NFE-NFE_CANA_REF}"
        "{NFE-NFE_CANA_FORDIA}{NFE-NFE_CANA_DEDUC}{NFE-NFE_CANA_QTOTMES}{NFE-NFE_CANA_QTOTANT}"
        "{NFE-NFE_CANA_QTOTGER}{NFE-NFE_CANA_VTOTDED}{NFE-NFE_CANA_VLIQFOR}{NFEDET-NDE_DET_PROD_NVE}"
        "{NFEDET-NDE_DET_PROD_INDESCALA}{NFEDET-NDE_DET_PROD_CNPJFAB}{NFEDET-NDE_DET_PROD_CBENEF}"
        "{NFEDET-NDE_DET_PROD_INDTOT}{NFEDET-NDE_DET_PROD_XPED}{NFEDET-NDE_DET_PROD_NITEMPED}"
        "{NFEDET-NDE_DET_PROD_NFCI}{NFEDET-NDE_DET_PROD_PDEVOL}{NFEDET-NDE_DET_PROD_VIPIDEVOL}"
        "{NFEDET-NDE_PROD_VEICPROD_TPOP}{NFEDET-NDE_PROD_VEICPROD_CHASSI}{NFEDET-NDE_PROD_VEICPROD_CCOR}"
        "{NFEDET-NDE_PROD_VEICPROD_XCOR}{NFEDET-NDE_PROD_VEICPROD_POT}{NFEDET-NDE_PROD_VEICPROD_CILIN}"
        "{NFEDET-NDE_PROD_VEICPROD_PESOL}{NFEDET-NDE_PROD_VEICPROD_PESOB}{NFEDET-NDE_PROD_VEICPROD_TPCOMB}"
        "{NFEDET-NDE_PROD_VEICPROD_NMOTOR}{NFEDET-NDE_PROD_VEICPROD_CMT}{NFEDET-NDE_PROD_VEICPROD_DIST}"
        "{NFEDET-NDE_PROD_VEICPROD_ANOMOD}{NFEDET-NDE_PROD_VEICPROD_ANOFAB}{NFEDET-NDE_PROD_VEICPROD_TPPINT}"
        "{NFEDET-NDE_PROD_VEICPROD_TPVEIC}{NFEDET-NDE_PROD_VEICPROD_ESPVEIC}{NFEDET-NDE_PROD_VEICPROD_VIN}"
        "{NFEDET-NDE_PROD_VEICPROD_CONDVEIC}{NFEDET-NDE_PROD_VEICPROD_CMOD}"
        "{NFEDET-NDE_PROD_VEICPROD_CCORDENATRAN}{NFEDET-NDE_PROD_VEICPROD_LOTA}"
        "{NFEDET-NDE_PROD_VEICPROD_TPREST}{NFEDET-NDE_PROD_MED_CPRODANVISA}"
        "{NFEDET-NDE_PROD_MED_XMOTIVOISENCAO}{NFEDET-NDE_PROD_MED_VPMC}{NFEDET-NDE_COMB_ENCERRANTE_NBICO}"
        "{NFEDET-NDE_COMB_ENCERRANTE_NBOMBA}{NFEDET-NDE_COMB_ENCERRANTE_NTANQUE}"
        "{NFEDET-NDE_COMB_ENCERRANTE_VENCINI}{NFEDET-NDE_COMB_ENCERRANTE_VENCFIN}{NFEDET-NDE_DET_PROD_NRECOPI}"
        "{NFEDET-NDE_ICMS_VICMSDESON}{NFEDET-NDE_ICMS_MOTDESICMS}{NFEDET-NDE_ICMS_VICMSOP}"
        "{NFEDET-NDE_ICMS_PDIF}{NFEDET-NDE_ICMS_VICMSDIF}{NFEDET-NDE_ICMS_PREDBCEFET}{NFEDET-NDE_ICMS_VBCEFET}"
        "{NFEDET-NDE_ICMS_PICMSEFET}{NFEDET-NDE_ICMS_VICMSEFET}{NFEDET-NDE_ICMS_PBCOP}"
        "{NFEDET-NDE_ICMS_VBCFCPSTRET}{NFEDET-NDE_ICMS_PFCPSTRET}{NFEDET-NDE_ICMS_VFCPSTRET}"
        "{NFEDET-NDE_ICMSUFDEST_VBCUFDEST}{NFEDET-NDE_ICMSUFDEST_VBCFCPUFDEST}"
        "{NFEDET-NDE_ICMSUFDEST_PFCPUFDEST}{NFEDET-NDE_ICMSUFDEST_PICMSUFDEST}"
        "{NFEDET-NDE_ICMSUFDEST_PICMSINTER}{NFEDET-NDE_ICMSUFDEST_PICMSINTERPART}"
        "{NFEDET-NDE_ICMSUFDEST_VFCPUFDEST}{NFEDET-NDE_ICMSUFDEST_VICMSUFDEST}"
        "{NFEDET-NDE_ICMSUFDEST_VICMSUFREMET}{NFEDET-NDE_IPI_CNPJPROD}{NFEDET-NDE_IPI_CSELO}"
        "{NFEDET-NDE_IPI_QSELO}{NFEDET-NDE_IPI_QUNID}{NFEDET-NDE_IPI_VUNID}{NFEDET-NDE_II_VBC}"
        "{NFEDET-NDE_II_VDESPADU}{NFEDET-NDE_II_VII}{NFEDET-NDE_II_VIOF}{NFEDET-NDE_PIS_QBCPROD}"
        "{NFEDET-NDE_PIS_VALIQPROD}{NFEDET-NDE_PISST_QBCPROD}{NFEDET-NDE_PISST_VALIQPROD}"
        "{NFEDET-NDE_COFINS_QBCPROD}{NFEDET-NDE_COFINS_VALIQPROD}{NFEDET-NDE_COFINSST_QBCPROD}"
        "{NFEDET-NDE_COFINSST_VALIQPROD}{NFEDET-NDE_ISSQN_VDEDUCAO}{NFEDET-NDE_ISSQN_VOUTRO}"
        "{NFEDET-NDE_ISSQN_VDESCINCOND}{NFEDET-NDE_ISSQN_VDESCCOND}{NFEDET-NDE_ISSQN_VISSRET}"
        "{NFEDET-NDE_ISSQN_NPROCESSO}{NFSE-NFS_INCENTIVADORCULTURAL}{NFSE-NFS_OUTRASINFORMACOES}"
        "{NFSE-NFS_RPSSUBSTITUIDO_NUMERO}{NFSE-NFS_RPSSUBSTITUIDO_SERIE}{NFSE-NFS_RPSSUBSTITUIDO_TIPO}"
        "{NFSE-NFS_SERVICOVAL_VALORDEDUCOES}{NFSE-NFS_SERVICOVAL_JUSTIFICADEDU}"
        "{NFSE-NFS_SERVICOVAL_DESCINCOND}{NFSE-NFS_SERVICOVAL_DESCCOND}{NFSE-NFS_SERVICOVAL_VALORISSRETIDO}"
        "{NFSE-NFS_SERVICOVAL_OUTRASRETENCOES}{NFSE-NFS_SERVICO_NUMEROPROCESSO}"
        "{NFSE-NFS_INTERMEDIARIO_RAZAOSOCIAL}{NFSE-NFS_INTERMEDIARIO_CPFCNPJ}"
        "{NFSE-NFS_INTERMEDIARIO_INCMUNICIPAL}{NFSE-NFS_CONSTRUCAOCIVIL_CODIGOOBRA}"
        "{NFSE-NFS_CONSTRUCAOCIVIL_ART}{NFSE-NFS_NFSESUBSTITUIDA}{NFSE-NFS_NFSESUBSTITUIDORA}"
        "{NFSE-NFS_VALORCREDITO}{NFSE-NFS_DEDUCAOMATERIAIS}{NFSEITEMSERVICO-NSI_VALORDEDUCOES}"
        "{NFSEITEMSERVICO-NSI_DESCONTOINCONDICIONADO}{NFSEITEMSERVICO-NSI_DESCONTOCONDICIONADO}"
        "{NFSETABELA-NST_INCENTIVADORCULTURAL}{NFSETABELA-NST_PRESTADOR_USUARIO}"
        "{NFSETABELA-NST_PRESTADOR_SENHA}{NFSETABELA-NST_PRESTADOR_FRASE}"
        "{NFSETABELA-NST_PRESTADOR_CHAVEACESSO}{NFSETABELA-NST_PRESTADOR_VALORRECEITABRUTA}"
        "{NFSETABELA-NST_PRESTADOR_DTINICIOATIVIDADE}{PESSOA-PES_CLASSIFICA}{PESSOA-PES_SITE}"
        "{PESSOA-PES_DOCSUFRAMA}{PESSOA-PES_DOCCTPS}{PESSOA-PES_DOCPIS}{PESSOA-PES_COBCONTAFAVORECIDO}"
        "{PESSOA-PES_COBCONTABANCO}{PESSOA-PES_COBCONTAAGENCIA}{PESSOA-PES_COBCONTANUMERO}"
        "{PESSOA-PES_COBCONTATIPO}{PESSOA-PES_ENDLOGCOB}{PESSOA-PES_ENDNUMCOB}{PESSOA-PES_ENDCOMCOB}"
        "{PESSOA-PES_ENDBAICOB}{PESSOA-PES_ENDMUNCOB}{PESSOA-PES_ENDUFCOB}{PESSOA-PES_ENDCEPCOB}"
        "{PESSOA-PES_NASCIMENTO}{PESSOA-PES_ESTADOCIVIL}{PESSOA-PES_CASAMENTO}{PESSOA-PES_REGIME}"
        "{PESSOA-PES_TRABALHOLOCAL}{PESSOA-PES_TRABALHOENDERECO}{PESSOA-PES_PAI}{PESSOA-PES_MAE}"
        "{PESSOA-PES_ESCOLARIDADE}{PESSOA-PES_NATURALIDADE}{PESSOA-PES_NACIONALIDADE}{PESSOA-PES_CONJUGE}"
        "{PESSOA-PES_CONJUGERG}{PESSOA-PES_CONJUGECPF}{PESSOA-PES_CONJUGEFONE}{PESSOA-PES_CONJUGETRABALHO}"
        "{PESSOA-PES_FILHOS}{PESSOA-PES_CARTAONUMERO}{PESSOA-PES_CARTAOVALIDADE}{PESSOA-PES_USUARIO}"
        "{PESSOA-PES_SENHA}{PESSOA-PES_RESPNOME}{PESSOA-PES_RESPCPF}{PESSOA-PES_RESPRG}{PESSOA-PES_PONTOS}"
        "{PRODUTO-PRO_FABRICANTE}{PRODUTO-PRO_SETOR}{PRODUTO-PRO_LOCAL}{PRODUTO-PRO_GARANTIA}"
        "{PRODUTO-PRO_RECEITA}{PRODUTO-PRO_MODOPREPARO}{PRODUTO-PRO_VAL_MARKUPPERCENTUAL}"
        "{PRODUTO-PRO_VAL_MARKUPVALOR}{PRODUTO-PRO_VAL_CUSTOBRUTOPERCENT}{PRODUTO-PRO_VAL_CUSTOLUCROPERCENT}"
        "{PRODUTO-PRO_VAL_CUSTOCUSTOPERCENT}{PRODUTO-PRO_REG_PONTOSVENDA}{PRODUTO-PRO_REG_PONTOSTROCA}"
        "{PRODUTO-PRO_REG_VENDAMINIMA}{PRODUTO-PRO_REG_VENDAMAXIMA}{PRODUTO-PRO_REG_VENDAUNIDADES}"
        "{PRODUTO-PRO_REG_VENDAFRACIONA}{PRODUTO-PRO_FIS_INDESCALA}{PRODUTO-PRO_FIS_CNPJFAB}"
        "{PRODUTO-PRO_FIS_CBENEF}{PRODUTO-PRO_FIS_NVE}{PRODUTO-PRO_FIS_ICMSPFCPSTRET}"
        "{PRODUTO-PRO_FIS_ICMSPREDBCEFET}{PRODUTO-PRO_FIS_ICMSPICMSEFET}{PRODUTO-PRO_FIS_ICMSPDIF}"
        "{PRODUTO-PRO_FIS_ICMSUFDESTPFCPUFDEST}{PRODUTO-PRO_FIS_ICMSUFDESTPICMSUFDEST}"
        "{PRODUTO-PRO_FIS_ICMSUFDESTPICMSINTER}{PRODUTO-PRO_FIS_ISSNPROCESSO}{PRODUTOCOMPRA-PCO_RESPONSAVEL}"
        "{PRODUTOCOMPRA-PCO_GARANTIA}");
    // Only handler uses it, handing it to the ModoExibeCase hook.
    return preset;
}
