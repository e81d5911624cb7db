/*
 * Runs the search-text to SQL condition builder over a table of typed inputs, each paired with the
 * exact condition text it must give, with upper-casing on or off.
 */
#include "libsql.h"
#include "testsupport.h"

class SqlTest : public MercatorTest {};

TEST_F(SqlTest, SearchTextToCondition)
{
    // Semicolons split the text into terms. Terms starting with -- become NOT LIKE tests and are
    // ANDed after the ORed positive terms. An empty piece after the last semicolon is dropped,
    // while inner empty pieces stay. Only the whole text is trimmed, so ' --silva' stays a
    // positive term. Empty or all-blank text gives the bare unwrapped LIKE. Apostrophes are
    // doubled, while % and _ pass through as typed.
    struct { const char* text; bool upper; const char* expected; } cases[] = {
        {"silva", true, "((UPPER(NOME) LIKE '%SILVA%'))"},
        {"silva;", true, "((UPPER(NOME) LIKE '%SILVA%'))"},
        {"silva; ", true, "((UPPER(NOME) LIKE '%SILVA%'))"},
        {"  silva  ", true, "((UPPER(NOME) LIKE '%SILVA%'))"},
        {"joao;maria;--silva", true,
         "(((UPPER(NOME) LIKE '%JOAO%') OR (UPPER(NOME) LIKE '%MARIA%')) AND ((UPPER(NOME) NOT LIKE '%SILVA%')))"},
        // An exclusion typed first still restricts every positive term.
        {"--silva;joao;maria", true,
         "(((UPPER(NOME) LIKE '%JOAO%') OR (UPPER(NOME) LIKE '%MARIA%')) AND ((UPPER(NOME) NOT LIKE '%SILVA%')))"},
        {"--a;--b", true, "((UPPER(NOME) NOT LIKE '%A%') AND (UPPER(NOME) NOT LIKE '%B%'))"},
        {"--silva", true, "((UPPER(NOME) NOT LIKE '%SILVA%'))"},
        {"", true, "UPPER(NOME) LIKE '%%'"},
        {"   ", true, "UPPER(NOME) LIKE '%%'"},
        {";", true, "((UPPER(NOME) LIKE '%%'))"},
        {"d'avila", false, "((NOME LIKE '%d''avila%'))"},
        {"joao; --silva", true, "((UPPER(NOME) LIKE '%JOAO%') OR (UPPER(NOME) LIKE '% --SILVA%'))"},
        {"a;;b", true, "((UPPER(NOME) LIKE '%A%') OR (UPPER(NOME) LIKE '%%') OR (UPPER(NOME) LIKE '%B%'))"},
        {"--", true, "((UPPER(NOME) NOT LIKE '%%'))"},
        {"50%_x", false, "((NOME LIKE '%50%_x%'))"},
        {"joão", true, "((UPPER(NOME) LIKE '%JOÃO%'))"},
        {"x';DROP TABLE T;--", false,
         "(((NOME LIKE '%x''%') OR (NOME LIKE '%DROP TABLE T%')) AND ((NOME NOT LIKE '%%')))"},
    };
    // Streaming the input text makes a failing case name itself.
    for (const auto& c : cases)
        EXPECT_EQ(sql_desmebra(QStringLiteral("NOME"), QString::fromUtf8(c.text), c.upper), QString::fromUtf8(c.expected))
            << c.text;
}
