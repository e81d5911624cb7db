#pragma once
// Data of the software house that distributes and supports the installation, read from
// "Configura/softhouse.ini" on every call (nothing is cached).
#include <QString>

// The value of a key of section "softhouse", trimmed; empty when missing.
QString soft_getvalue(const QString& key);
// The value of a key of section "UF_" + state (the state used as given), trimmed; empty when missing.
QString soft_getvalueuf(const QString& key, const QString& uf);

QString soft_empresa();
QString soft_telefone();
QString soft_cnpj();
QString soft_software();
QString soft_titulo();
QString soft_textopromocional();

QString soft_idcsrtuf(const QString& uf);
QString soft_csrtuf(const QString& uf);
QString soft_cnpjuf(const QString& uf);
QString soft_responsaveluf(const QString& uf);
QString soft_emailuf(const QString& uf);
QString soft_foneuf(const QString& uf);
