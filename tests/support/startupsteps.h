#pragma once
// The progress lines every start with a database writes, in order, from the connection up to the
// local settings (the data module's start-up before its mode-specific steps).
#include <QStringList>

inline const QStringList& StartupDatabaseSteps()
{
    static const QStringList steps = {
        QStringLiteral("cria base de dados - CreateDatabase"),
        QStringLiteral("abrindo conexão com a base de dados"),
        QStringLiteral("cria estrutura da base de dados - CreateStructure"),
        QStringLiteral("verifica se a base está vazia - DatabaseIsEmpty"),
        QStringLiteral("corrigindo problemas de versão - SisCorrige"),
        QStringLiteral("atualiza base de dados - UpdateDatabase"),
        QStringLiteral("verificando se está atualizado - SisPodeExecutar"),
        QStringLiteral("carrega configurações (ajustes.xml)"),
        QStringLiteral("aplica configurações"),
        QStringLiteral("aplica configurações locais"),
    };
    return steps;
}
