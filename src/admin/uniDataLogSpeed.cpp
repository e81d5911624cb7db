/*
 * Times queries and records them in LOGSPEED. StartLogTime and EndLogTime form a stopwatch whose
 * state lives on the shared instance. The three GeraLog forms narrow step by step: a module
 * becomes its FORMNAME and dataset, a dataset becomes its SQL text, and the text form writes the
 * row. CaseLogSpeed returns the one instance, built on its first call.
 */
#include "uniDataLogSpeed.h"

#include "libDB.h"
#include "libDBDataset.h"
#include "libText.h"
#include "libtrace.h"

#include <cmath>
#include <memory>

TCaseLogSpeed::TCaseLogSpeed() : TCaseLogBase(QStringLiteral("logspeed.xml")) {}

void TCaseLogSpeed::StartLogTime()
{
    StartTime = Now();
    Timing = true;
}

double TCaseLogSpeed::EndLogTime()
{
    // Without a start this answers 0 and leaves StartTime untouched.
    if (!Timing) return 0;
    Timing = false;
    // The difference is scaled by 86400 from days to seconds, so 0.00025 becomes 21.6 seconds.
    // fabs keeps a backward clock step from giving a negative time.
    const double seconds = std::fabs(Now() - StartTime) * 86400.0;
    StartTime = 0;
    return seconds;
}

void TCaseLogSpeed::GeraLog(const QString& name, const QString& statement, double seconds)
{
    guardedNoDepth([&] {
        // Start runs before DBManager is tested, so the check sees the connection Start leaves
        // behind.
        Start();
        if (!DBManager) RaiseError(QStringLiteral("O banco de dados não está conectado!"));
        // The seconds go as a number parameter: no regional decimal separator reaches the statement.
        const TBVParams params{{QStringLiteral("UUID"), TextUUID(true)},
                               {QStringLiteral("MODULO"), name},
                               {QStringLiteral("SQL"), QString(statement).replace(QLatin1Char('\''), QLatin1Char('"'))},
                               {QStringLiteral("SEGUNDOS"), seconds}};
        // Each call binds a fresh UUID as the key it writes.
        if (!DBManager->ExecuteSQL(QStringLiteral("UPDATE OR INSERT INTO LOGSPEED(LOS_UUID, LOS_MODULO, LOS_SQL, LOS_SEGUNDOS) "
                                                  "VALUES (:UUID, :MODULO, :SQL, :SEGUNDOS)"),
                                   params))
            RaiseError(DBManager->LastError());
    });
}

void TCaseLogSpeed::GeraLog(const QString& name, TBVDataset* dataset, double seconds)
{
    guardedNoDepth([&] {
        if (!dataset) return;
        Start();
        if (!DBManager) RaiseError(QStringLiteral("O banco de dados não está conectado!"));
        // Calls the text form with the dataset's SQL as the connection manager renders it.
        GeraLog(name, DBManager->GetSQLFromDataset(dataset), seconds);
    });
}

void TCaseLogSpeed::GeraLog(TCaseForm* module, double seconds)
{
    guardedNoDepth([&] {
        if (!module) return;
        GeraLog(module->FORMNAME, module->Dataset, seconds);
    });
}

TCaseLogSpeed* CaseLogSpeed()
{
    static std::unique_ptr<TCaseLogSpeed> instance = std::make_unique<TCaseLogSpeed>();
    return instance.get();
}
