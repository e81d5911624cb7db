/*
 * Runs a fixed sequence of steps for each record event of a module. It times dataset openings,
 * then applies guard rules that can refuse the step, writes an audit row, and finally adjusts
 * field formats, lookup filters, default values, new-record keys and import rules. All outside
 * behaviour comes through the hooks of the one TTrataEventoServices set; each hook is tested
 * before it is called, and an empty hook falls back to a default. The phase 0 and phase 1 calls of
 * a dataset opening share a function-static module ID, so only the module that started the timer
 * writes the speed log. Failures in the guard rules refuse the step, while failures later in the
 * hub are reported and answered as false.
 */
#include "uniTrataEvento.h"

#include "datamodule.h"
#include "libDB.h"
#include "libDialogSeam.h"
#include "libtrace.h"
#include "uniDataLogSIS.h"
#include "uniDataLogSpeed.h"

#include <source_location>

// With no RemoveFormasEspeciais hook, this exact text, leading space included, is what gets cut
// from a lookup's list SQL, so it must match the appended filter character for character.
const char* const FormasEspeciaisFiltro = " AND ( FORMAPAGA.FOR_ESPECIAL = 0 )";

namespace {
QString& speedLogModuleID()
{
    // Built on first use and shared by every module. If a second opening reaches phase 0 first, it
    // overwrites the ID, and the earlier module's phase 1 then logs nothing.
    static QString id;
    return id;
}

const QString kCRLF = QStringLiteral("\r\n");

// Case-insensitive, so "ajuste" matches "AJUSTE".
bool isID(const QString& id, const char* name) { return id.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

QString configValue(const TTrataEventoServices& s, const char* key)
{
    // An empty hook answers an empty string, so the format checks against "mhHHNN" take their
    // other branch.
    return s.GetConfigValue ? s.GetConfigValue(QString::fromLatin1(key)) : QString();
}

bool configBool(const TTrataEventoServices& s, const char* key)
{
    return s.GetConfigValueBool ? s.GetConfigValueBool(QString::fromLatin1(key)) : false;
}

// Reports an error of the hub under its routine name.
void reportError(const std::source_location loc = std::source_location::current())
{
    // The defaulted source location is taken at the caller, so each report names the catch that
    // called it.
    trace_detail::reportCurrent(trace_detail::Where(loc, "TrataEvento"), false);
}

bool temPDV(const TTrataEventoServices& s, TCaseForm* module)
{
    if (s.TemPDV) return s.TemPDV(module);
    // This fallback is used only without the TemPDV hook. The till module itself never counts, and
    // any field whose name merely contains PDV_UUID, in any case, makes the module count.
    if (isID(module->ID, "PDV")) return false;
    for (auto& f : module->Fields)
        if (f->FIELDNAME.contains(QLatin1String("PDV_UUID"), Qt::CaseInsensitive)) return true;
    return false;
}

// Permissions, the payment lock, company sharing and the till: true refuses the step. These fail
// closed: an error refuses the step and is reported; a silent abort refuses it quietly.
bool guardedRules(const TTrataEventoServices& s, TCaseForm* module, TCaseEventKind kind, int phase, TCaseItem* item)
{
    try {
        // The order matters: a blocked event stops here, before the payment lock, sharing or till
        // are consulted.
        if (s.EventBlocked && s.EventBlocked(module, kind, phase, item)) return true;
        // The payment lock applies only to phase 0 of edit and delete, and an empty hook leaves
        // every record free.
        if ((kind == cekEdit || kind == cekDelete) && phase == 0 && s.PagamentoPodeAlterarExcluir &&
            !s.PagamentoPodeAlterarExcluir(module)) {
            DialogError(QStringLiteral("O usuário não está autorizado para alterar ou excluir registros que possuem lançamentos "
                                       "financeiros vinculados!") +
                        kCRLF +
                        QStringLiteral("Estes lançamentos incluem o fluxo de caixa, caixa do funcionário, boleto e saldo devedor dos clientes."));
            return true;
        }
        // Sharing is adjusted for every event that got past both refusals.
        if (s.AdjustCompartilha) s.AdjustCompartilha(module, kind, phase, item);
        // The answer of TestaPDVAberto is not used, so it can refuse the step only by throwing.
        if ((kind == cekView || kind == cekInput || kind == cekInsert || kind == cekEdit || kind == cekDelete) && phase == 0 &&
            temPDV(s, module) && s.TestaPDVAberto)
            s.TestaPDVAberto();
        return false;
    } catch (const EAbort&) {
        return true;
    } catch (...) {
        reportError();
        return true;
    }
}

// The audit row of the event, when it is one of the audited ones.
void auditLog(const TTrataEventoServices& s, TCaseForm* module, TCaseEventKind kind, int phase, TCaseItem* item)
{
    QString operation, details;
    // Record details are fetched only by the edit, delete, save and cancel branches.
    auto record = [&] { return module->GetRecordDetails(); };
    // Each audited kind is tied to one phase. For example, search, export, import and save log at
    // phase 1, while view, insert, edit, delete and cancel log at phase 0.
    if (kind == cekView && phase == 0) {
        operation = QStringLiteral("ACESSAR");
        details = QStringLiteral("REALIZOU ACESSO AO MÓDULO");
    } else if (kind == cekSearch && phase == 1) {
        operation = QStringLiteral("PESQUISAR");
        details = QStringLiteral("FEZ UMA PESQUISA NO MÓDULO NO MÓDULO");
    } else if (kind == cekExport && phase == 1) {
        operation = QStringLiteral("EXPORTAR");
        details = QStringLiteral("USOU A FUNÇÃO DE EXPORTAR DADOS DO MÓDULO");
    } else if ((kind == cekImportFile || kind == cekImportRecords) && phase == 1) {
        operation = QStringLiteral("IMPORTAR");
        details = QStringLiteral("USOU A FUNÇÃO DE IMPORTAR DADOS MÓDULO: ");
    } else if (kind == cekInsert && phase == 0) {
        operation = QStringLiteral("ADICIONAR");
        details = QStringLiteral("INICIOU A INSERÇÃO DE UM NOVO CADASTRO");
    } else if (kind == cekEdit && phase == 0) {
        operation = QStringLiteral("ALTERAR");
        details = QStringLiteral("INICIOU A ALTERAÇÃO DE UM CADASTRO ") + kCRLF + QStringLiteral("DETALHES DO CADASTRO:") + kCRLF + record();
    } else if (kind == cekDelete && phase == 0) {
        operation = QStringLiteral("EXCLUIR");
        details = QStringLiteral("EXCLUIU UM CADASTRO ") + kCRLF + QStringLiteral("DETALHES DO REGISTRO:") + kCRLF + record();
    } else if (kind == cekSave && phase == 1) {
        operation = QStringLiteral("SALVAR");
        details = QStringLiteral("SALVOU O CADASTRO ") + kCRLF + QStringLiteral("DETALHES DO REGISTRO:") + kCRLF + record();
    } else if (kind == cekCancel && phase == 0) {
        operation = QStringLiteral("CANCELAR");
        details = QStringLiteral("CANCELOU ALTERAÇÕES NO CADASTRO") + kCRLF + QStringLiteral("DETALHES DO REGISTRO:") + kCRLF + record();
    } else if (kind == cekEditField && phase == 1) {
        // Field edits, actions and reports need an item of the matching type, or no row is
        // written.
        auto* field = dynamic_cast<TCaseField*>(item);
        if (!field) return;
        operation = QStringLiteral("ALTERAR CAMPOS DE VÁRIOS CADASTROS");
        details = QStringLiteral("USOU A FUNÇÃO QUE ALTERA OS VALORES DE UM CAMPO EM VÁRIOS CADASTROS ") + kCRLF +
                  QStringLiteral("CAMPO ALTERADO:") + field->DISPLAYNAME + kCRLF + QStringLiteral("NOVO VALOR: ") +
                  field->GetDisplayValue();
    } else if (kind == cekAction && phase == 0) {
        auto* action = dynamic_cast<TCaseAction*>(item);
        if (!action) return;
        operation = QStringLiteral("AÇÃO");
        details = QStringLiteral("EXECUTOU UMA AÇÃO / OPERAÇÃO DO MÓDULO") + kCRLF + QStringLiteral("AÇÃO: ") + action->DISPLAYTEXT +
                  kCRLF + QStringLiteral("DESCRIÇÃO: ") + action->HINT;
    } else if (kind == cekReport && phase == 0) {
        auto* report = dynamic_cast<TCaseReport*>(item);
        if (!report) return;
        operation = QStringLiteral("RELATÓRIO");
        details = QStringLiteral("IMPRIMIU UM RELATÓRIO NO MÓDULO") + kCRLF + QStringLiteral("RELATÓRIO: ") + report->REPORTNAME;
    } else {
        return;
    }
    // Without the AddLog hook, rows go to TCaseLogSIS directly.
    if (s.AddLog) s.AddLog(operation, module->FORMNAME, details);
    else TCaseLogSIS::AddLog(operation, module->FORMNAME, details);
}

// Default values of the setting "cfgValorPadrao": lines of a field name, "=" and a value.
void valoresPadrao(const TTrataEventoServices& s, TCaseForm* module)
{
    const QString setting = configValue(s, "cfgValorPadrao").trimmed();
    if (setting.isEmpty()) return;
    // CRLF and lone CR both become LF, so "A=1\r\nB=2" and "A=1\rB=2" each give two lines.
    const QStringList lines = QString(setting).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n')).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty()) continue;
        const int eq = line.indexOf(QLatin1Char('='));
        // A line without "=" gets an empty name and is skipped. The name is uppercased but not
        // trimmed, so "NOME =x" gives "NOME " and matches no field named NOME.
        const QString name = eq < 0 ? QString() : line.left(eq).toUpper();
        if (name.trimmed().isEmpty()) continue;
        // Everything after the first "=" is the value, so "OBS=a=b" sets "a=b".
        const QString value = line.mid(eq + 1);
        for (auto& f : module->Fields) {
            // Only fields shown in input and not read-only take defaults.
            if (!f->OPTIONS.Has(cfoShowInInput) || f->OPTIONS.Has(cfoReadOnly)) continue;
            if (f->FIELDTYPE == cftImage || f->FIELDTYPE == cftFrame || f->FIELDTYPE == cftSearchOptions) continue;
            if (f->FIELDNAME.toUpper() == name || f->DISPLAYNAME.toUpper() == name) f->DEFAULTVALUE = value;
            // This runs for each eligible field on every line, whether or not that line matched
            // it.
            if (f->OPTIONS.Has(cfoUpperCase)) f->DEFAULTVALUE = f->DEFAULTVALUE.toUpper();
        }
    }
}

// A new record's key column, when the module has that field and it is empty.
void fillKey(TCaseForm* module, const char* fieldName, const QString& key)
{
    TCaseField* f = module->FieldByName(QString::fromLatin1(fieldName));
    // An existing value is kept, and so is the field when the login key is empty.
    if (!f || !f->GetField() || !f->IsEmpty() || key.isEmpty()) return;
    f->GetField()->SetAsString(key);
}
} // namespace

TTrataEventoServices& TrataEventoServices()
{
    // One set for the program; owners install their hooks into it.
    static TTrataEventoServices services;
    return services;
}

// Returns a copy, so callers cannot change the timed ID.
QString SpeedLogModuleID() { return speedLogModuleID(); }

bool TrataEvento(TCaseForm* module, const QString& id, TCaseEventKind kind, int phase, TCaseItem* item)
{
    // A null module answers false, so the step goes on.
    if (!module) return false;
    const TTrataEventoServices& s = TrataEventoServices();
    try {
        // 1. Query-speed log: the opening of the module's dataset, when the speed log is on.
        if (kind == cekDatasetOpen && s.LogSpeed) {
            if (phase == 0) {
                s.LogSpeed->StartLogTime();
                speedLogModuleID() = id;
            } else if (phase == 1) {
                const bool mine = speedLogModuleID() == id;
                // The ID is cleared at every phase 1, and the log is written only when the ID
                // matched.
                speedLogModuleID().clear();
                if (mine) {
                    const double seconds = s.LogSpeed->EndLogTime();
                    auto* timed = dynamic_cast<TCaseForm*>(item);
                    // When the item is a form, the log is written for that form rather than the
                    // module.
                    s.LogSpeed->GeraLog(timed ? timed : module, seconds);
                }
            }
        }

        // 2 to 5. Permissions, payment lock, company sharing, open till.
        if (guardedRules(s, module, kind, phase, item)) return true;

        // 6. Audit log.
        auditLog(s, module, kind, phase, item);

        // Steps 7 and 8 test the module's ID, while step 10 tests the id argument.
        const bool ajuste = isID(module->ID, "AJUSTE");
        // 7. Edit format of time fields and the special payment methods filter of input controls.
        if (kind == cekUpdateControl && phase == 0 && !ajuste) {
            if (auto* field = dynamic_cast<TCaseField*>(item)) {
                if (field->FIELDTYPE == cftTime)
                    field->EDITFORMAT = configValue(s, "cfgMascaraHorarios") == QLatin1String("mhHHNN") ? QStringLiteral("HH:NN") : QString();
                if (field->GetID() == QLatin1String("FOR_UUID") && field->FIELDTYPE == cftLookup) {
                    QString sql = field->LISTSQL;
                    // The filter is removed before it is appended, so repeated control updates do
                    // not pile it up, as long as the appended text is what the removal takes out.
                    sql = s.RemoveFormasEspeciais ? s.RemoveFormasEspeciais(sql) : sql.remove(QString::fromLatin1(FormasEspeciaisFiltro));
                    field->LISTSQL = sql + (s.BloqFormasEspeciais ? s.BloqFormasEspeciais() : QString());
                }
            }
        }
        // 8. Display format of time columns.
        if (kind == cekView && phase == 0 && !ajuste) {
            // This reads a different setting from the edit mask above, and its default is
            // "HH:NN:SS".
            const QString format = configValue(s, "cfgFormatoHorarios") == QLatin1String("mhHHNN") ? QStringLiteral("HH:NN") : QStringLiteral("HH:NN:SS");
            for (auto& f : module->Fields)
                if (f->FIELDTYPE == cftTime)
                    if (TBVField* c = f->GetField(); c && FieldAsTime(c)) SetFieldDisplayFormat(c, format);
        }
        // 9. The business segment's view of the module.
        if ((kind == cekView || kind == cekInput) && phase == 0 && s.SegApplyCase) s.SegApplyCase(module);
        // 10. Default values from the setting.
        if ((kind == cekView || kind == cekInput) && phase == 0 && !isID(id, "AJUSTE")) valoresPadrao(s, module);
        // 11 and 12. Company and employee keys of a new record.
        if ((kind == cekDefaultValues || kind == cekDatasetInsert) && phase == 1) {
            const TBVLoginKeys keys = LoginKeys();
            // The company module's own records do not get EMP_UUID.
            if (!isID(module->ID, "EMPRESA")) fillKey(module, "EMP_UUID", keys.EmpresaUUID);
            static const char* const noEmployee[] = {"HORARIO", "PESSOA", "IMOVEL", "FUNCIONARIO", "FUNCIONARIOCAIXA", "LEMBRETE"};
            bool skip = false;
            // Any match among the listed modules skips the employee key.
            for (const char* n : noEmployee) skip = skip || isID(module->ID, n);
            if (!skip) fillKey(module, "FUN_UUID", keys.FuncionarioUUID);
        }
        // 13 and 14. The company rules of imports (CSV files, or every file when the setting asks).
        if ((kind == cekImportFile || kind == cekImportRecords) && (phase == 0 || phase == 1)) {
            // The format is trimmed and compared case-insensitively, so " csv " applies.
            const bool applies = module->ImportFormat.trimmed().compare(QLatin1String("CSV"), Qt::CaseInsensitive) == 0 ||
                                 configBool(s, "cfgImportaEmpresa");
            if (applies && kind == cekImportFile) {
                // The company module is disabled at phase 0 and enabled again at phase 1 of a file
                // import.
                if (TCaseForm* empresa = s.EmpresaModule ? s.EmpresaModule() : nullptr) empresa->Enabled = phase == 1;
            } else if (applies) {
                if (TCaseField* f = module->FieldByName(QStringLiteral("EMP_UUID"))) {
                    TCaseFieldOptions o = f->OPTIONS;
                    // EMP_UUID counts as calculated between the two phases of a record import,
                    // then goes back.
                    if (phase == 0) o.Include(cfoCalculated);
                    else o.Exclude(cfoCalculated);
                    f->SetOptions(o);
                }
            }
        }
        return false;
    } catch (const EAbort&) {
        // Here an abort lets the step go on, unlike in the guard rules, where it refuses.
        return false;
    } catch (...) {
        reportError();
        return false;
    }
}
