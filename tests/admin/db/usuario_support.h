#pragma once
// A seeded database (the first data of a new installation: built-in company, employee, master and
// administrator) with the users' definition files in the install root, and the answers of the
// access-code prompt.
#include "caseevents.h"
#include "schemadb.h"

#include "libfiles.h"
#include "uniDataAjuste.h"
#include "uniDataUsuario.h"

#include <QDir>
#include <QFile>

class UsuarioDbTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        CaseDefinitionClearCache();
        for (const char* f : {"usuario.xml", "funcionario.xml", "ajuste.xml"}) {
            QFile src(SourceDir() + QStringLiteral("/data/Estrutura/") + QLatin1String(f));
            ASSERT_TRUE(src.open(QIODevice::ReadOnly)) << f;
            writeFile(QStringLiteral("Estrutura/") + QLatin1String(f), src.readAll());
        }
        writeFile(QStringLiteral("Configura/segmento.ini"), "[PADRAO]\nsegmento=gsComercio\n");
        ASSERT_TRUE(dm_->FirstData());
        SetLoginWaiter([this](std::chrono::milliseconds ms) { waits_.push_back(int(ms.count())); });
    }
    void TearDown() override
    {
        CaseUsuarioFree();
        CaseAjusteFree();
        SetUsuarioHooks({});
        SetLoginWaiter(nullptr);
        SetCaseEventHub(nullptr);
        SchemaDbTest::TearDown();
    }
    // The prompt's next answer: a typed code.
    void type(const QString& code) { dialogs_->Queue(QVariantMap{{QStringLiteral("edSenha"), code}}); }
    QString str(const QString& sql, const TBVParams& p = {}) { return db().GetValueString(sql, p); }
    int count(const QString& sql) { return db().GetValueInteger(sql); }
    void exec(const QString& sql, const TBVParams& p = {}) { ASSERT_TRUE(db().ExecuteSQL(sql, p)) << db().LastError().toStdString(); }
    QString salt() { return str(QStringLiteral("SELECT SIS_SALT FROM SISTEMA")); }
    QString storedOf(const QString& key)
    {
        return str(QStringLiteral("SELECT USU_PASSWORD FROM USUARIO WHERE USU_UUID = :K"), {{QStringLiteral("K"), key}});
    }
    std::vector<int> waits_;
};
