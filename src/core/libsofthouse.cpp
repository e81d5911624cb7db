/*
 * Reads the software house's details from one INI file through IniLoadString, one lookup per call.
 * General keys come from section "softhouse" and per-state keys from a section named "UF_" plus
 * the state. Every accessor is a fixed key over these two readers.
 */
#include "libsofthouse.h"

#include "libText.h"
#include "libinifile.h"
#include "libtrace.h"

namespace {
const QString kFile = QStringLiteral("softhouse.ini");
}

QString soft_getvalue(const QString& key)
{
    return guardedNoDepth(QString(), [&] {
        // A missing key gives the empty default, and a value of blanks also trims to empty.
        return TextTrim(IniLoadString(kFile, QStringLiteral("softhouse"), key, QString()));
    });
}

QString soft_getvalueuf(const QString& key, const QString& uf)
{
    return guardedNoDepth(QString(), [&] {
        // The state is neither trimmed nor upper-cased here: "sc" asks for section "UF_sc".
        return TextTrim(IniLoadString(kFile, QStringLiteral("UF_") + uf, key, QString()));
    });
}

QString soft_empresa() { return soft_getvalue(QStringLiteral("empresa")); }
QString soft_telefone() { return soft_getvalue(QStringLiteral("telefone")); }
QString soft_cnpj() { return soft_getvalue(QStringLiteral("cnpj")); }
QString soft_software() { return soft_getvalue(QStringLiteral("software")); }
QString soft_titulo() { return soft_getvalue(QStringLiteral("titulo")); }
QString soft_textopromocional() { return soft_getvalue(QStringLiteral("texto_promocional")); }

QString soft_idcsrtuf(const QString& uf) { return soft_getvalueuf(QStringLiteral("idcsrt"), uf); }
QString soft_csrtuf(const QString& uf) { return soft_getvalueuf(QStringLiteral("csrt"), uf); }
QString soft_cnpjuf(const QString& uf) { return soft_getvalueuf(QStringLiteral("cnpj"), uf); }
QString soft_responsaveluf(const QString& uf) { return soft_getvalueuf(QStringLiteral("responsavel"), uf); }
QString soft_emailuf(const QString& uf) { return soft_getvalueuf(QStringLiteral("email"), uf); }
QString soft_foneuf(const QString& uf) { return soft_getvalueuf(QStringLiteral("fone"), uf); }
