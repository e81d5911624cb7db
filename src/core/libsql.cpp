#include "libsql.h"

#include "libText.h"
#include "libtrace.h"

#include <QStringList>

namespace {
QString likeLiteral(const QString& term)
{
    QString v = QLatin1Char('%') + term + QLatin1Char('%');
    v.replace(QLatin1String("'"), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}
}

QString sql_desmebra(const QString& campo, const QString& texto, bool maiusculas)
{
    return guardedNoDepth(QString(), [&] {
        const QString f = maiusculas ? QStringLiteral("UPPER(") + campo + QLatin1Char(')') : campo;
        QString s = TextTrim(maiusculas ? TextUpperCase(texto) : texto);
        QStringList positives, negatives;
        auto add = [&](const QString& term) {
            if (term.startsWith(QLatin1String("--")))
                negatives << QLatin1Char('(') + f + QStringLiteral(" NOT LIKE ") + likeLiteral(term.mid(2)) + QLatin1Char(')');
            else
                positives << QLatin1Char('(') + f + QStringLiteral(" LIKE ") + likeLiteral(term) + QLatin1Char(')');
        };
        // Terms are not trimmed: a blank after a ";" belongs to the next term. Only a blank last
        // piece (the text ends in ";" or "; ") adds no term.
        qsizetype p;
        while ((p = s.indexOf(QLatin1Char(';'))) >= 0) {
            add(s.left(p));
            s.remove(0, p + 1);
        }
        if (!TextTrim(s).isEmpty()) add(s);

        if (positives.isEmpty() && negatives.isEmpty()) return f + QStringLiteral(" LIKE '%%'");
        const QString pos = positives.join(QStringLiteral(" OR "));
        const QString neg = negatives.join(QStringLiteral(" AND "));
        if (negatives.isEmpty()) return QLatin1Char('(') + pos + QLatin1Char(')');
        if (positives.isEmpty()) return QLatin1Char('(') + neg + QLatin1Char(')');
        // Exclusions restrict every positive term, not only the last one before them.
        return QStringLiteral("((") + pos + QStringLiteral(") AND (") + neg + QStringLiteral("))");
    });
}
