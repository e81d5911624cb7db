/*
 * Tests the generator that turns the public state, municipality and country lists into the INI
 * tables read at run time. One test regenerates both tables from the shared data folder and
 * compares them byte for byte with those in the source tree's data/Configura. The other feeds
 * small semicolon-separated inputs and checks which sections are written and which inputs are
 * refused.
 */
#include "gencodigos.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>

class GenCodigosTest : public MercatorTest {};

namespace {
// An unreadable or missing file gives empty bytes, so a missing output fails the isEmpty check
// instead of stopping the test.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

// The shipped tables are exactly what the generator makes of the public lists.
TEST_F(GenCodigosTest, ShippedTablesAreUpToDate)
{
    QTemporaryDir out;
    QString error;
    // Both tables are written into a temporary folder, and any problem is reported through error.
    ASSERT_TRUE(GeraTabelasCodigos(SharedDataDir(), out.path(), error)) << error.toStdString();
    for (const char* name : {"municipios_ibge.ini", "paises_bacen.ini"}) {
        const QByteArray made = readAll(out.path() + QLatin1Char('/') + QLatin1String(name));
        EXPECT_FALSE(made.isEmpty());
        EXPECT_TRUE(made == readAll(SourceDir() + QStringLiteral("/data/Configura/") + QLatin1String(name)))
            << name << " is stale: rebuild it with the gerar_codigos target";
    }
}

TEST_F(GenCodigosTest, FailsOnNamesThatNormaliseAlike)
{
    // The first line of each input is a header.
    const QByteArray estados = "uf;codigo_uf;nome;regiao\nSP;35;São Paulo;Sudeste\nRJ;33;Rio de Janeiro;Sudeste\n";
    QByteArray ini;
    QString error;
    // The same name in two states is fine.
    EXPECT_TRUE(GeraMunicipiosIbge(estados, "uf;codigo_uf;codigo_municipio;nome\nSP;35;3500001;Pará\nRJ;33;3300001;Para\n", ini, error))
        << error.toStdString();
    // Municipality sections are keyed by state code plus normalised name. Each state also gets a
    // UF_ section holding its code.
    EXPECT_TRUE(ini.contains("[UF35-PARA]\nCOD_IBGE=3500001\n"));
    EXPECT_TRUE(ini.contains("[UF_RJ]\nCOD_IBGE=33\n"));
    // Two names of one state that normalise alike.
    EXPECT_FALSE(GeraMunicipiosIbge(estados, "uf;codigo_uf;codigo_municipio;nome\nSP;35;3500001;Pará\nSP;35;3500002;Para\n", ini, error));
    EXPECT_TRUE(error.contains(QStringLiteral("Pará"))) << error.toStdString();
    // Normalising drops the apostrophe, accents and case, so these two names collide.
    EXPECT_FALSE(GeraMunicipiosIbge(estados, "uf;codigo_uf;codigo_municipio;nome\nSP;35;3500001;D'Ávila\nSP;35;3500002;dávila\n", ini, error));
    // Malformed rows.
    EXPECT_FALSE(GeraMunicipiosIbge(estados, "uf;codigo_uf;codigo_municipio;nome\nSP;33;3500001;X\n", ini, error));
    EXPECT_FALSE(GeraMunicipiosIbge(estados, "uf;codigo_uf;codigo_municipio;nome\nSP;35;35A;X\n", ini, error));
    EXPECT_FALSE(GeraMunicipiosIbge(estados, "uf;codigo_uf;codigo_municipio;nome\nSP;35;3500001;'''\n", ini, error));
    // Country names clash regardless of case, and a name with brackets is refused.
    EXPECT_FALSE(GeraPaisesBacen("codigo;nome\n1058;Brasil\n1059;BRASIL\n", ini, error));
    EXPECT_FALSE(GeraPaisesBacen("codigo;nome\n1058;[Brasil]\n", ini, error));
    // The code is written as given, leading zero included.
    EXPECT_TRUE(GeraPaisesBacen("codigo;nome\n0639;Argentina\n", ini, error));
    EXPECT_EQ(ini, QByteArray("[Argentina]\nCODIGO=0639\n"));
}
