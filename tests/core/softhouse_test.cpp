/*
 * Checks that the soft-house settings reader strips blanks and tabs from values and keeps the
 * general section apart from the per-state sections named UF_ plus the state. It also checks that
 * a missing file or key gives empty texts and opens no dialog.
 */
#include "libsofthouse.h"
#include "testsupport.h"

class SoftHouseTest : public MercatorTest {};

TEST_F(SoftHouseTest, ValuesAreTrimmedAndStateSectionsIndependent)
{
    writeFile(QStringLiteral("Configura/softhouse.ini"),
              "[softhouse]\nsoftware=  X  \ncnpj=111\nempresa=\tCasa do Software \n"
              "[UF_SP]\ncnpj=222\nresponsavel= Ana \n");
    EXPECT_EQ(soft_software(), QStringLiteral("X"));
    EXPECT_EQ(soft_empresa(), QStringLiteral("Casa do Software"));
    EXPECT_EQ(soft_cnpj(), QStringLiteral("111"));
    EXPECT_EQ(soft_cnpjuf(QStringLiteral("SP")), QStringLiteral("222"));
    EXPECT_EQ(soft_responsaveluf(QStringLiteral("SP")), QStringLiteral("Ana"));
    EXPECT_EQ(soft_titulo(), QString());
    // RJ has no section, so every per-state field is empty for it, even though SP has values.
    for (const QString& v : {soft_idcsrtuf("RJ"), soft_csrtuf("RJ"), soft_cnpjuf("RJ"), soft_responsaveluf("RJ"),
                             soft_emailuf("RJ"), soft_foneuf("RJ")})
        EXPECT_EQ(v, QString());
}

TEST_F(SoftHouseTest, MissingFileGivesEmptyTexts)
{
    EXPECT_EQ(soft_software(), QString());
    EXPECT_EQ(soft_textopromocional(), QString());
    EXPECT_TRUE(dialogs_->Requests().isEmpty());
}
