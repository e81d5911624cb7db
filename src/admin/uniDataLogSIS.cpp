/*
 * Writes the system log. AddLog inserts one LOGSIS row on the data module's connection, and the
 * database generates the row's key. CaseLogSIS hands out one shared instance, built on its first
 * call.
 */
#include "uniDataLogSIS.h"

#include "datamodule.h"
#include "libDB.h"
#include "libsystem.h"
#include "libtrace.h"

#include <memory>

TCaseLogSIS::TCaseLogSIS() : TCaseLogBase(QStringLiteral("logsis.xml")) {}

void TCaseLogSIS::AddLog(const QString& operation, const QString& module, const QString& details)
{
    guardedNoDepth([&] {
        TdmDados* dm = dmDados();
        // With no data module or no connection, an error is reported and nothing is written.
        if (!dm || !dm->DBManager) RaiseError(QStringLiteral("O banco de dados não está conectado!"));
        // The values travel as parameters: the texts are stored exactly as given.
        // An empty company key goes as NULL: the table's trigger then takes the connection's logged company.
        const QString empresa = LoginKeys().EmpresaUUID;
        const TBVParams params{{QStringLiteral("OPERACAO"), operation},
                               {QStringLiteral("MODULO"), module},
                               {QStringLiteral("DETALHES"), QStringLiteral("IP: ") + sys_netip() + QStringLiteral("\r\n") + details},
                               {QStringLiteral("EMPRESA"), empresa.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(empresa)}};
        // A failed insert reports the manager's last error text instead of a fixed message.
        if (!dm->DBManager->ExecuteSQL(QStringLiteral("INSERT INTO LOGSIS (LOS_UUID, LOS_OPERACAO, LOS_MODULO, LOS_DETALHES, EMP_UUID)"
                                                      " VALUES (UUID_TO_CHAR(GEN_UUID()), :OPERACAO, :MODULO, :DETALHES, :EMPRESA)"),
                                       params))
            RaiseError(dm->DBManager->LastError());
    });
}

TCaseLogSIS* CaseLogSIS()
{
    // Built once on the first call and kept until program exit, so every caller gets the same
    // pointer.
    static std::unique_ptr<TCaseLogSIS> instance = std::make_unique<TCaseLogSIS>();
    return instance.get();
}
