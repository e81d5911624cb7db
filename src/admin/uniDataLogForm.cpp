/*
 * Builds the read-only details dialog of a log row. ExecuteLogDetalhes gives the form the module
 * ID and a callback that reads field text, then Execute shows it. CreateControls picks the fields
 * by module ID and adds each as a read-only edit or memo through addShown.
 */
#include "uniDataLogForm.h"
#include "uniDataLogRun.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {
// A read-only control of the dialog with its text; a memo of the given height (0 for an edit).
void addShown(TFormLogDetalhes& form, const QString& name, const QString& caption, const QString& text, int memoHeight,
              bool scrollBar)
{
    // A positive memoHeight selects a memo, otherwise an edit; a control of neither type is left
    // without text.
    QWidget* c = form.FormAddControl(name, caption, 0, QString(), memoHeight > 0 ? QStringLiteral("TMemo") : QStringLiteral("TEdit"));
    if (auto* e = qobject_cast<QLineEdit*>(c)) {
        e->setText(text);
        e->setReadOnly(true);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(c)) {
        m->setPlainText(text);
        m->setReadOnly(true);
        m->setFixedHeight(memoHeight);
        // Detail memos of 200 pass true and keep the scroll bar always shown; others show it only
        // as needed.
        m->setVerticalScrollBarPolicy(scrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    }
}
} // namespace

void TFormLogDetalhes::CreateControls()
{
    // Without a value callback no control is added.
    if (!Value) return;
    auto disp = [&](const char* name) { return Value(QString::fromLatin1(name), true); };
    auto value = [&](const char* name) { return Value(QString::fromLatin1(name), false); };
    // Trimmed and upper-cased, so "logdb " matches LOGDB; an unknown ID leaves the dialog empty.
    const QString id = ModuleID.trimmed().toUpper();
    if (id == QLatin1String("LOGDB") || id == QLatin1String("LOGSIS")) {
        const bool db = id == QLatin1String("LOGDB");
        // LOGDB and LOGSIS share the first four controls, differing only in the LOD_ or LOS_
        // column prefix.
        addShown(*this, QStringLiteral("edData"), QStringLiteral("Data e Hora:"),
                 disp(db ? "LOD_DATA" : "LOS_DATA") + QStringLiteral(" - ") + disp(db ? "LOD_HORA" : "LOS_HORA"), 0, false);
        addShown(*this, QStringLiteral("edEmpresa"), QStringLiteral("Empresa:"), disp("EMP_FANTASIA"), 0, false);
        addShown(*this, QStringLiteral("edUsuario"), QStringLiteral("Usuário:"), disp("USU_NOME"), 0, false);
        addShown(*this, QStringLiteral("edFuncionario"), QStringLiteral("Funcionário:"), disp("FUN_NOME"), 0, false);
        if (db) {
            addShown(*this, QStringLiteral("edIP"), QStringLiteral("IP do Computador:"), disp("LOD_IP"), 0, false);
            addShown(*this, QStringLiteral("edTabela"), QStringLiteral("Módulo ou Tabela:"), disp("LOD_TABELA"), 50, false);
            // Operation and details use raw values, the other controls display text.
            addShown(*this, QStringLiteral("edTipo"), QStringLiteral("Operação:"), value("LOD_TIPO"), 0, false);
            addShown(*this, QStringLiteral("memDet"), QStringLiteral("Detalhes:"), value("LOD_DETALHES"), 200, true);
        } else {
            addShown(*this, QStringLiteral("edTabela"), QStringLiteral("Módulo ou Tabela:"), disp("LOS_MODULO"), 50, false);
            addShown(*this, QStringLiteral("edOpera"), QStringLiteral("Operação:"), value("LOS_OPERACAO"), 0, false);
            addShown(*this, QStringLiteral("memDet"), QStringLiteral("Detalhes:"), value("LOS_DETALHES"), 200, true);
        }
    } else if (id == QLatin1String("LOGSPEED")) {
        // LOGSPEED reads LOS_ columns too, and its SQL text goes to a 200-high memo.
        addShown(*this, QStringLiteral("edData"), QStringLiteral("Data e Hora:"),
                 disp("LOS_DATA") + QStringLiteral(" - ") + disp("LOS_HORA"), 0, false);
        addShown(*this, QStringLiteral("edModulo"), QStringLiteral("Módulo:"), disp("LOS_MODULO"), 0, false);
        addShown(*this, QStringLiteral("edSegundos"), QStringLiteral("Tempo em Segundos:"), value("LOS_SEGUNDOS"), 0, false);
        addShown(*this, QStringLiteral("memSql"), QStringLiteral("Comando SQL:"), value("LOS_SQL"), 200, true);
    }
}

void TFormLogDetalhes::Execute() { ExecuteForm(QStringLiteral("Detalhes da Operação"), 800, true, false); }


void ExecuteLogDetalhes(TCaseForm* module, const QString& id, const std::function<QString(const QString& fieldName, bool display)>& value)
{
    // The form lives on the stack and is destroyed when this call returns.
    TFormLogDetalhes form(module);
    form.ModuleID = id;
    form.Value = value;
    form.Execute();
}
