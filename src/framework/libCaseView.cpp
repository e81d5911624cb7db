// The module's quick search and alert count, and the geometry and hint of a field's input control:
// the parts of the list and edit windows that need no widget.
#include "libCase.h"
#include "libDB.h"
#include "libDBDataset.h"
#include "libformat.h"
#include "libtrace.h"

#include <QRegularExpression>

#include <cmath>

namespace {
// A text literal: single quotes, inner quotes doubled (the only escape of Firebird's literals).
QString quoted(const QString& s)
{
    // Example: O'Brien becomes 'O''Brien'.
    QString t = s;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// The WHERE text of a clause without its leading "WHERE".
QString bareWhere(QString w)
{
    // "WHERE" is stripped only as a whole word: "where a = 1" gives "a = 1", "WHERE" alone gives
    // "", and "WHEREVER = 1" is left as it is.
    w = w.trimmed();
    if (w.startsWith(QLatin1String("WHERE"), Qt::CaseInsensitive) && (w.size() == 5 || w.at(5).isSpace()))
        w = w.mid(5).trimmed();
    return w;
}

// Replaces the first "WHERE " (letter case ignored) of a text.
QString replaceFirstWhere(const QString& text, const QString& with)
{
    const qsizetype at = text.indexOf(QLatin1String("WHERE "), 0, Qt::CaseInsensitive);
    if (at < 0) return text;
    QString out = text;
    out.replace(at, 6, with);
    return out;
}

QString qualified(const TCaseField& f)
{
    // With no table name the bare field name is used, else "TABLE.FIELD", which keeps the column
    // unambiguous when the module SQL joins tables.
    return f.TABLENAME.trimmed().isEmpty() ? f.FIELDNAME : f.TABLENAME + QLatin1Char('.') + f.FIELDNAME;
}

// Rounds to the nearest integer, halves to even.
int roundEven(double v) { return int(std::nearbyint(v)); }
} // namespace

// ---------------------------------------------------------------------------------------------
// Quick search.
QString TCaseForm::RapidSearchWhere(const QString& text)
{
    // Builds one OR group with an alternative for each searchable field whose column type can take
    // the typed text. Example for "12": a text column gives UPPER(C) LIKE '%12%', an integer
    // column gives C = 12, and a numeric column gives C = 12. Boolean filters are then ANDed after
    // the group.
    return guardedNoDepth(QString(), [&] {
        ensureStarted();
        // The dataset is needed because each field's column type is read from it through
        // FindField; fields without a column there are skipped.
        if (!Dataset) CreateDataset();
        QStringList alternatives;
        QString booleans;
        const TFormatSettings& fs = FormatSettings();
        qint64 asInt = 0;
        // The text is parsed once as integer, number, date and time before the loop; more than one
        // parse may succeed, and each success adds its own alternative.
        const bool isInt = TryStrToInt(text.trimmed(), asInt);
        double asNum = 0;
        const bool isNum = TryStrToFloat(text.trimmed(), asNum);
        TDateTime asDate = 0, asTime = 0;
        const bool isDate = TryStrToDate(text.trimmed(), asDate);
        const bool isTime = TryStrToTime(text.trimmed(), asTime);
        for (auto& f : Fields) {
            if (!f->OPTIONS.Has(cfoShowInSearch) || f->FIELDNAME.isEmpty()) continue;
            TBVField* c = Dataset ? Dataset->FindField(f->GetFieldNameDataset()) : nullptr;
            if (!c) continue;
            const QString col = qualified(*f);
            if (FieldAsString(c))
                alternatives << QStringLiteral("UPPER(") + col + QStringLiteral(") LIKE ") +
                                    quoted(QLatin1Char('%') + text.toUpper() + QLatin1Char('%'));
            if (isInt && FieldAsLongint(c)) alternatives << col + QStringLiteral(" = ") + QString::number(asInt);
            if (isNum && FieldAsNumber(c)) {
                // FormatFloat may use a comma as the decimal separator, but SQL needs a point: 3,5
                // is sent as 3.5. The pattern has no grouping, so at most one comma appears.
                QString n = FormatFloat(QStringLiteral("0.##########"), asNum);
                const qsizetype comma = n.indexOf(QLatin1Char(','));
                if (comma >= 0) n[comma] = QLatin1Char('.');
                alternatives << col + QStringLiteral(" = ") + n;
            }
            // Dates are sent in the fixed form 'mm/dd/yyyy' whatever the user's locale; day 5 of
            // month 3 becomes '03/05/yyyy'.
            if (isDate && FieldAsDate(c))
                alternatives << col + QStringLiteral(" = ") +
                                    quoted(FormatDateTime(QStringLiteral("mm/dd/yyyy"), asDate, fs));
            if (isTime && FieldAsTime(c))
                alternatives << col + QStringLiteral(" = ") + quoted(FormatDateTime(fs.LongTimeFormat, asTime, fs));
            // Format item 2 is the value a search should look for; it must equal item 1 or item 0,
            // and otherwise the field adds no filter. The filter is ANDed onto the whole OR group,
            // so it narrows every match.
            if (f->FIELDTYPE == cftBoolean) {
                const QString no = f->GetBoolFormatItem(0), yes = f->GetBoolFormatItem(1), search = f->GetBoolFormatItem(2);
                QString value;
                if (search == yes) value = yes;
                else if (search == no) value = no;
                else continue;
                const QString upper = value.toUpper();
                // IS NULL and IS NOT NULL are written as bare predicates; other values become "=
                // value", quoted only for string columns.
                if (upper == u"IS NULL" || upper == u"IS NOT NULL")
                    booleans += QStringLiteral(" AND (") + col + QLatin1Char(' ') + value + QLatin1Char(')');
                else
                    booleans += QStringLiteral(" AND (") + col + QStringLiteral(" = ") + (FieldAsString(c) ? quoted(value) : value) +
                                QLatin1Char(')');
            }
        }
        // With no alternative the result is empty even when boolean filters exist; callers take an
        // empty result as "nothing to search".
        if (alternatives.isEmpty()) return QString();
        // Example result: "WHERE (UPPER(NOME) LIKE '%AB%' OR COD = 12) AND (ATIVO = 'S')".
        return QStringLiteral("WHERE (") + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')') + booleans;
    });
}

bool TCaseForm::ExecuteRapidSearch(const QString& text, const QString& orderBy, const QString& extra)
{
    return guardedNoDepth(false, [&] {
        ensureStarted();
        QString where = RapidSearchWhere(text);
        if (where.isEmpty()) return false;
        // The extra text is appended after one space, with no connective added, so it must begin
        // with one (for example "AND ...").
        if (!extra.trimmed().isEmpty()) where += QLatin1Char(' ') + extra;
        return OpenDataset(where, orderBy, false);
    });
}

// ---------------------------------------------------------------------------------------------
// Alert count.
QString TCaseForm::AlertCountSQL()
{
    return guardedNoDepth(QString(), [&] {
        ensureStarted();
        QStringList parts;
        // Only active searches of the alert kind count; their SQL may be written with or without a
        // leading WHERE.
        for (auto& s : Searches) {
            if (!s->Active || s->SEARCHTYPE != cstAlert) continue;
            parts << QStringLiteral("(") + bareWhere(s->SQL) + QLatin1Char(')');
        }
        // No alert search, or no database manager, gives an empty statement, which GetAlertCount
        // turns into 0.
        if (parts.isEmpty() || !DBManager) return QString();
        auto sql = DBManager->ExtractSQL(SQL);
        const QString alerts = parts.join(QStringLiteral(" OR "));
        // The module's own condition stays, so that the count and the list agree.
        const QString own = bareWhere(sql->WhereClause);
        // Example: own "ATIVO = 1" and alerts "(A) OR (B)" give "WHERE (ATIVO = 1) AND ((A) OR
        // (B))".
        sql->WhereClause = own.isEmpty() ? QStringLiteral("WHERE (") + alerts + QLatin1Char(')')
                                         : QStringLiteral("WHERE (") + own + QStringLiteral(") AND (") + alerts + QLatin1Char(')');
        sql->SelectClause = QStringLiteral("SELECT COUNT(*)");
        // ORDER BY is dropped because the statement returns a single COUNT row.
        sql->OrderByClause.clear();
        return DBManager->CombineSQL(*sql);
    });
}

int TCaseForm::GetAlertCount()
{
    return guardedNoDepth(0, [&] {
        // A disabled module answers 0 without firing any event.
        if (!Enabled) return 0;
        ensureStarted();
        // The event fires with 0 before counting and 1 after; when there is nothing to count, only
        // the first one fires.
        DoCaseEvent(ID, cekAlertCount, 0, this);
        const QString sql = AlertCountSQL();
        if (sql.isEmpty()) return 0;
        bool ok = false;
        const double v = DBManager->GetTotalValue(sql, {}, &ok);
        if (!ok) RaiseError(DBManager->LastError());
        // The total is a count, so rounding only turns the double into an integer.
        const int result = int(std::llround(v));
        DoCaseEvent(ID, cekAlertCount, 1, this);
        return result;
    });
}

// ---------------------------------------------------------------------------------------------
// Field geometry and hints.
int TCaseField::GetControlInputLine()
{
    // A line of 0 is taken as "positions not yet calculated", so the module recalculates them on
    // first use.
    if (ControlInputLine == 0 && Module) Module->RecalcControlPos();
    return ControlInputLine;
}

bool TCaseField::GetControlInputLineBreak()
{
    if (ControlInputLine == 0 && Module) Module->RecalcControlPos();
    return ControlInputLineBreak;
}

int TCaseField::GetControlLeft(int rowWidth)
{
    return guardedNoDepth(0, [&] {
        // A field that starts a new line, or has no module, is placed at the left edge.
        if (GetControlInputLineBreak() || !Module) return 0;
        int index = -1;
        // If the field is not in its module's list, the index stays -1, the loop below does not
        // run, and the result is 0.
        for (size_t i = 0; i < Module->Fields.size(); ++i)
            if (Module->Fields[i].get() == this) index = int(i);
        int percent = 0;
        // Walks back over the earlier visible input fields on the same line, adding up their
        // percentages; 0 counts as 100. Example: row width 600 with 30% and 20% before it gives
        // 50%, so 300.
        for (int i = index - 1; i >= 0; --i) {
            TCaseField* f = Module->Fields[size_t(i)].get();
            if (!f->GetActive() || !f->OPTIONS.Has(cfoShowInInput)) continue;
            if (f->GetControlInputLine() != ControlInputLine) break;
            percent += f->WINDOWPERCENT == 0 ? 100 : f->WINDOWPERCENT;
        }
        // The cap keeps the left edge inside the row when the earlier percentages add up to more
        // than 100.
        percent = std::min(percent, 100);
        return roundEven(rowWidth * percent / 100.0);
    });
}

int TCaseField::GetControlWidth(int rowWidth) const
{
    const int percent = WINDOWPERCENT == 0 ? 100 : WINDOWPERCENT;
    // Six pixels are kept as a gap. Example: 25% of 600 is 150, so the width is 144; halves round
    // to even, so 50% of 601 gives 300, then 294. The result is never below 1.
    const int w = roundEven(rowWidth * percent / 100.0) - 6;
    return w > 0 ? w : 1;
}

QString TCaseField::GetHint() const
{
    return guardedNoDepth(QString(), [&] {
        QString hint = HINT;
        // The [FORMNAME] placeholder is replaced whatever its letter case.
        if (Module) hint.replace(QStringLiteral("[FORMNAME]"), Module->FORMNAME, Qt::CaseInsensitive);
        // A period is added only to non-empty text; each sentence appended after it starts with
        // its own space.
        if (!hint.trimmed().isEmpty() && !hint.endsWith(QLatin1Char('.'))) hint += QLatin1Char('.');
        static const std::pair<TCaseFieldOption, const char*> sentences[] = {
            {cfoReplaceFlags, " Você pode usar o valor de outros campos neste incluindo o nome do campo entre colchetes, exemplo: "
                              "[NOME_CAMPO]. Para saber os nomes dos campos em MAIS no topo da tela, e em GERAR RELATÓRIO COM "
                              "DOCUMENTAÇÃO DOS CAMPOS."},
            {cfoCrypto, " O conteúdo deste campo é salvo de forma criptografada na base de dados, por isso ocupa mais espaço que "
                        "o digitado."},
            {cfoAutoIncrement, " Caso esteja em branco ao salvar o valor deste campo é preenchido com um número incrementado "
                               "automaticamente. desde que inferior a 999999."},
            {cfoCreateUUID, " O valor deste campo é um UUID gerado automaticamente pelo software quando adiciona um novo registro."},
            {cfoCEP, " Informe apenas os números, o software aplica a máscara de cep automaticamente."},
            {cfoCnpjCpf, " Informe apenas os números, o software aplica a máscara de cpf ou cnpj automaticamente."},
            {cfoGTIN, " Informe apenas os números."},
            {cfoFone, " Informe apenas os números, apenas 1 telefone, o software aplica a máscara de telefone automaticamente."},
            {cfoRequired, " Este campo deve ser preenchido obrigatoriamente."},
            {cfoShowButton, " Tecle INSERT para acionar o botão ao lado do campo."},
            {cfoReadOnly, " Este campo não pode ser alterado no cadastro, somente para visualização."},
        };
        // Sentences follow the order of this table, not the order in which the options were set.
        for (const auto& [option, sentence] : sentences)
            if (OPTIONS.Has(option)) hint += QString::fromUtf8(sentence);
        // The size is read only by the kinds that show it; with no dataset field it reads "0".
        auto size = [&] {
            TBVField* c = GetField();
            return QString::number(c ? c->Size() : 0);
        };
        switch (FIELDTYPE) {
        case cftDate:
            hint += QStringLiteral(" Pressione \"T\" para data atual, \"N\" ou \"DEL\" para limpar, ou use as setas para navegar e "
                                   "incrementar ou reduzir dias, meses ou anos. Também pode pressionar \"F\" para ver os feriados "
                                   "do mês ou \"A\" para ver os do ano todo.");
            break;
        case cftTime:
            hint += QStringLiteral(" Pressione \"T\" para data atual, \"N\" ou \"DEL\" para limpar, ou use as setas para navegar e "
                                   "incrementar ou reduzir horas, minutos ou segundos.");
            break;
        case cftCombo:
            hint += QStringLiteral(" Este campo permite até ") + size() +
                    QStringLiteral(" caracteres (incluindo espaços). Pressione \"DEL\" para limpar.");
            break;
        case cftText:
            hint += QStringLiteral(" Este campo permite até ") + size() + QStringLiteral(" caracteres (incluindo espaços).");
            break;
        case cftLookup:
            // The lookup hint is given only when the field has a list key; otherwise a lookup adds
            // nothing.
            if (!LISTFIELDKEY.isEmpty())
                hint += QStringLiteral(" Pressione \"DEL\" para limpar, \"INSERT\" para inserir, \"F3\" para alterar ou \"+\" para "
                                       "localizar um ") + DISPLAYNAME + QLatin1Char('.');
            break;
        default:
            break;
        }
        return hint;
    });
}
