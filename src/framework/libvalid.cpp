#include "libvalid.h"

QString val_telefone(const QString& text, bool hifen)
{
    QString d;
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d += c;

    if (d.size() == 11 && d.startsWith(QLatin1String("0800")))
        return d.left(4) + QLatin1Char('-') + d.mid(4, 3) + QLatin1Char('-') + d.mid(7);

    switch (d.size()) {
    case 8:
        return hifen ? d.left(4) + QLatin1Char('-') + d.mid(4) : d;
    case 9:
        return hifen ? d.left(5) + QLatin1Char('-') + d.mid(5) : d;
    case 10:
    case 11: {
        const int local = d.size() - 2;   // 8 or 9 digits after the area code
        const QString number = d.mid(2);
        const QString body = hifen ? number.left(local - 4) + QLatin1Char('-') + number.right(4) : number;
        return QLatin1Char('(') + d.left(2) + QLatin1Char(')') + body;
    }
    default:
        return text;
    }
}
