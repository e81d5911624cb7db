#pragma once
// Databases built from the real schema scripts of data/SQL. The template is built once (creation,
// scripts, descriptions, audit and synchronisation triggers, completion mark: the data module's
// own steps), kept in the temporary folder under a digest of the scripts and of the test program,
// shared by the test processes of that build, and copied for each test. Tests that load the Firebird engine
// only (tests/<layer>/db/).
#include "datamodule.h"
#include "libDB.h"
#include "testsupport.h"

#include <QString>
#include <QStringList>

#include <memory>

// Sets up the embedded engine's environment (FIREBIRD_LOCK) once.
void SchemaDbPrepareEngine();
// The template database file, built on first use; empty when the build failed (see
// SchemaTemplateError).
QString SchemaTemplatePath();
QString SchemaTemplateError();
// Milliseconds the template took to build (0 when it was not built by this process).
qint64 SchemaTemplateBuildMs();
// A manager connected to a database file with the embedded engine.
std::unique_ptr<TBVDBManager> SchemaDbManager(const QString& fileName);
// The lines of a name list (CR LF separated), trimmed, blank lines dropped.
QStringList NamesOf(const QString& names);

// A fresh copy of the template as the program's database ("Dados/DBGESTAO.FDB" of the test's install
// root, FirebirdDatabase pointing at it) and a data module without start-up whose manager is
// connected to it.
class SchemaDbTest : public MercatorTest {
protected:
    void SetUp() override;
    void TearDown() override;
    TBVDBManager& db() { return *dm_->DBManager; }
    std::unique_ptr<TdmDados> dm_;
};
