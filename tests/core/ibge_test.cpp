/*
 * Tests the IBGE code lookups: the name normalisation they are keyed on, state and municipality
 * codes read from Configura/municipios_ibge.ini, a pass over every row of the public municipality
 * list, and the behaviour when the table is missing, changes, or holds a code that is not a
 * number. A test that needs real codes must first call installShippedTable, which copies the table
 * from the source tree into the test root; without it the lookups find no table.
 */
#include "libibge.h"
#include "libtrace.h"
#include "testsupport.h"

#include <QFile>

class IbgeTest : public MercatorTest {
protected:
    // The table shipped with the program, in this install root's settings folder.
    void installShippedTable()
    {
        // An ASSERT inside a void helper only leaves the helper. A missing source table therefore
        // skips the copy, and the test goes on to fail on its lookups.
        QFile f(SourceDir() + QStringLiteral("/data/Configura/municipios_ibge.ini"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        writeFile(QStringLiteral("Configura/municipios_ibge.ini"), f.readAll());
    }
};

TEST_F(IbgeTest, NormalisedNames)
{
    // Normalising upper-cases the name, strips the accents it knows, drops apostrophes and
    // brackets, and trims the ends. Hyphens, commas and dots stay.
    struct { const char* in; const char* out; } cases[] = {
        {"Santa Bárbara d'Oeste", "SANTA BARBARA DOESTE"},
        {"São Paulo", "SAO PAULO"},
        {"  Augusto Severo (Campo Grande) ", "AUGUSTO SEVERO CAMPO GRANDE"},
        {"Embu-Guaçu", "EMBU-GUACU"},
        {"Ñandu, S.A.", "ANDU, S.A."},   // Ñ is not an accented letter of the table: it is dropped
        {"ÆØø", "AOO"},
        {"'", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(IbgeNomeNormalizado(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(IbgeTest, StateAndMunicipalityCodes)
{
    installShippedTable();
    // The state lookup trims and upper-cases the abbreviation. An unknown or blank one gives empty
    // text, or 0 in the integer form.
    EXPECT_EQ(IbgeCodigoUF(QStringLiteral("SP")), QStringLiteral("35"));
    EXPECT_EQ(IbgeCodigoUF(QStringLiteral(" sp ")), QStringLiteral("35"));
    EXPECT_EQ(IbgeCodigoUFInt(QStringLiteral("PR")), 41);
    EXPECT_EQ(IbgeCodigoUF(QStringLiteral("XX")), QString());
    EXPECT_EQ(IbgeCodigoUF(QStringLiteral("  ")), QString());
    EXPECT_EQ(IbgeCodigoUFInt(QStringLiteral("XX")), 0);

    // Names are matched only within the given state. The abroad abbreviation "EX" gives 9999999
    // for any non-empty name, but only when written exactly in upper case, unlike ordinary states.
    struct { const char* name; const char* uf; const char* code; } cases[] = {
        {"Santa Bárbara d'Oeste", "SP", "3545803"},
        {"São Paulo", "SP", "3550308"},
        {"SAO PAULO", "sp", "3550308"},
        {"x", "EX", "9999999"},
        {"", "EX", ""},
        {"x", "ex", ""},          // only the exact "EX" is abroad
        {"São Paulo", "", ""},
        {"São Paulo", "RJ", ""},
        {"São Paulo", "XX", ""},
        {"Brasília", "DF", "5300108"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IbgeCodigoMunicipio(QString::fromUtf8(c.name), QString::fromUtf8(c.uf)), QString::fromUtf8(c.code))
            << c.name << " " << c.uf;
    EXPECT_EQ(IbgeCodigoMunicipioInt(QStringLiteral("Curitiba"), QStringLiteral("PR")), 4106902);
    EXPECT_EQ(IbgeCodigoMunicipioInt(QStringLiteral("x"), QStringLiteral("EX")), 9999999);
    EXPECT_EQ(IbgeCodigoMunicipioInt(QStringLiteral("Nowhere"), QStringLiteral("PR")), 0);
}

TEST_F(IbgeTest, EveryMunicipalityResolvesToItsOwnCode)
{
    installShippedTable();
    QFile csv(SharedDataDir() + QStringLiteral("/ibge/municipios.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << csv.fileName().toStdString();
    // The list's first line is a header, hence the loop starting at 1. Each row holds the state,
    // state code, municipality code and name, and all 5570 rows must resolve to both codes.
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    int rows = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList f = lines.at(i).split(QLatin1Char(';'));
        ASSERT_EQ(f.size(), 4) << lines.at(i).toStdString();
        ++rows;
        EXPECT_EQ(IbgeCodigoMunicipio(f.at(3), f.at(0)), f.at(2)) << lines.at(i).toStdString();
        EXPECT_EQ(IbgeCodigoUF(f.at(0)), f.at(1));
    }
    EXPECT_EQ(rows, 5570);
}

TEST_F(IbgeTest, MissingOrChangedFile)
{
    // With no table installed both lookups give empty text. The abroad code still works because it
    // needs no table.
    EXPECT_EQ(IbgeCodigoUF(QStringLiteral("SP")), QString());
    EXPECT_EQ(IbgeCodigoMunicipio(QStringLiteral("São Paulo"), QStringLiteral("SP")), QString());
    EXPECT_EQ(IbgeCodigoMunicipio(QStringLiteral("São Paulo"), QStringLiteral("EX")), QStringLiteral("9999999"));

    // Lookups follow the file when it changes, and read codes exactly as written.
    writeFile(QStringLiteral("Configura/municipios_ibge.ini"),
              "[UF_SP]\nCOD_IBGE=35\n[UF35-SAO PAULO]\nCOD_IBGE=3550308\n");
    EXPECT_EQ(IbgeCodigoMunicipio(QStringLiteral("São Paulo"), QStringLiteral("SP")), QStringLiteral("3550308"));
    writeFile(QStringLiteral("Configura/municipios_ibge.ini"),
              "[UF_SP]\nCOD_IBGE=35\n[UF35-SAO PAULO]\nCOD_IBGE=3550309\n[UF_PR]\nCOD_IBGE=4X\n");
    // The code is returned as written, whether it is "3550309" here or "4X" below.
    EXPECT_EQ(IbgeCodigoMunicipio(QStringLiteral("São Paulo"), QStringLiteral("SP")), QStringLiteral("3550309"));

    // A code that is not a whole number: the integer forms report it and give 0.
    TraceBlocked = false;
    EXPECT_EQ(IbgeCodigoUF(QStringLiteral("PR")), QStringLiteral("4X"));
    EXPECT_EQ(IbgeCodigoUFInt(QStringLiteral("PR")), 0);
    EXPECT_TRUE(readFile(QStringLiteral("Logs/log_libibge.txt")).contains("IbgeCodigoUFInt"));
}
