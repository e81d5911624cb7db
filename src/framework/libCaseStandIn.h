#pragma once
// Commands whose feature comes in a later version answer with one message.
#include <QString>

inline QString CaseFeatureUnavailableText() { return QStringLiteral("Este recurso ainda não está disponível nesta versão!"); }
void CaseFeatureUnavailable();
