/*
 * Checks the country-code lookups that read Configura/paises_bacen.ini. The names come back sorted
 * without regard to case and joined with CRLF, and a code can be read as text or as an integer.
 * The tests also cover a missing file, an unknown name, a code that is not a number, and the table
 * shipped in the data folder.
 */
#include "libbacen.h"
#include "libtrace.h"
#include "testsupport.h"

#include <QFile>

class BacenTest : public MercatorTest {};

TEST_F(BacenTest, NamesSortedWithoutCase)
{
    writeFile(QStringLiteral("Configura/paises_bacen.ini"),
              "[brasil]\nCODIGO=1058\n[Argentina]\nCODIGO=0639\n[Chile]\nCODIGO=1589\n[Áustria]\nCODIGO=0728\n");
    // Lower-case "brasil" sorts between "Áustria" and "Chile", so case is ignored; each name, the
    // last one included, ends with CRLF.
    EXPECT_EQ(BacenPaisesNomes(), QStringLiteral("Argentina\r\nÁustria\r\nbrasil\r\nChile\r\n"));
    EXPECT_EQ(BacenCodigoPais(QStringLiteral("Argentina")), QStringLiteral("0639"));
    // The integer form drops the leading zero: "0639" gives 639.
    EXPECT_EQ(BacenCodigoPaisInt(QStringLiteral("Argentina")), 639);
    EXPECT_EQ(BacenCodigoPais(QStringLiteral("Uruguai")), QString());
    EXPECT_EQ(BacenCodigoPaisInt(QStringLiteral("Uruguai")), 0);
}

TEST_F(BacenTest, MissingFileAndBadCode)
{
    EXPECT_EQ(BacenPaisesNomes(), QString());
    EXPECT_EQ(BacenCodigoPais(QStringLiteral("Brasil")), QString());
    EXPECT_EQ(BacenCodigoPaisInt(QStringLiteral("Brasil")), 0);

    writeFile(QStringLiteral("Configura/paises_bacen.ini"), "[Brasil]\nCODIGO=ABC\n");
    // With tracing allowed, the non-numeric code "ABC" gives 0 and writes a trace naming the
    // routine into log_libbacen.txt.
    TraceBlocked = false;
    EXPECT_EQ(BacenCodigoPaisInt(QStringLiteral("Brasil")), 0);
    EXPECT_TRUE(readFile(QStringLiteral("Logs/log_libbacen.txt")).contains("BacenCodigoPaisInt"));
}

TEST_F(BacenTest, ShippedTable)
{
    QFile f(SourceDir() + QStringLiteral("/data/Configura/paises_bacen.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    writeFile(QStringLiteral("Configura/paises_bacen.ini"), f.readAll());
    EXPECT_EQ(BacenCodigoPaisInt(QStringLiteral("Brasil")), 1058);
    EXPECT_EQ(BacenCodigoPais(QStringLiteral("Estados Unidos")), QStringLiteral("2496"));
    EXPECT_EQ(BacenCodigoPaisInt(QStringLiteral("Japão")), 3999);
    const QStringList names = BacenPaisesNomes().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // SkipEmptyParts drops the empty piece left after the final CRLF, so the count is names only.
    EXPECT_EQ(names.size(), 254);
    EXPECT_EQ(names.first(), QStringLiteral("Afeganistão"));
}
