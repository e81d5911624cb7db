// The global settings on a real database: the catalogue read from "ajustes.xml", written into
// AJUSTE at start-up, applied to the running program, read by the getters, and the module's
// handler (restore the default, the display-mode setting).
#include "usuario_support.h"

#include "libReportHeader.h"

namespace {
// Wraps the given entries in an XML declaration and a root element, CONFIG unless another name is
// given, so tests can vary the root LoadFromFile sees; returns UTF-8 bytes ready for writeFile.
QByteArray catalogue(const QString& entries, const QString& root = QStringLiteral("CONFIG"))
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><") + root + QLatin1Char('>') + entries + QStringLiteral("</")
            + root + QLatin1Char('>'))
        .toUtf8();
}
// Builds one AJUSTE entry with its UUID and VALUE; extra is inserted raw before the closing tag,
// which is how tests add BOOLFORMAT, CASETYPE or IDCONFIG elements.
QString entry(const QString& uuid, const QString& value, const QString& extra = QString())
{
    return QStringLiteral("<AJUSTE><UUID>") + uuid + QStringLiteral("</UUID><VALUE>") + value + QStringLiteral("</VALUE>") + extra
           + QStringLiteral("</AJUSTE>");
}
} // namespace

class AjusteDbTest : public UsuarioDbTest {
protected:
    // Resets the process-wide state the settings module changes (its hooks, the hidden case fields
    // and the report header values) before the base teardown, so one test's ApplyAllAjustes cannot
    // carry into the next.
    void TearDown() override
    {
        SetAjusteHooks({});
        SetCaseHiddenFields(QString());
        ClearReportHeaderValues();
        UsuarioDbTest::TearDown();
    }
    void write(const QByteArray& xml) { writeFile(QStringLiteral("Configura/ajustes.xml"), xml); }
    // Reads the stored AJU_VALOR of one setting, with the key bound as a parameter.
    QString valor(const QString& key)
    {
        return str(QStringLiteral("SELECT AJU_VALOR FROM AJUSTE WHERE AJU_UUID = :K"), {{QStringLiteral("K"), key}});
    }
    TCaseScriptedWindows windows_;
};

// A first load stores the catalogue value as both user value and default; a later catalogue with a
// new default moves AJU_PADRAO to 9 but keeps the user's 7, and stamps AJU_LASTLOAD with today's
// date.
TEST_F(AjusteDbTest, CatalogueIsWrittenAndUserValuesSurviveANewDefault)
{
    write(catalogue(entry(QStringLiteral("cfgX"), QStringLiteral("5"))));
    TCaseAjuste* a = CaseAjuste();
    a->SetDefaultValues();
    EXPECT_EQ(valor(QStringLiteral("cfgX")), QStringLiteral("5"));
    EXPECT_EQ(str(QStringLiteral("SELECT AJU_PADRAO FROM AJUSTE WHERE AJU_UUID = 'cfgX'")), QStringLiteral("5"));
    EXPECT_EQ(a->GetConfigValueInt(QStringLiteral("cfgX")), 5);

    exec(QStringLiteral("UPDATE AJUSTE SET AJU_VALOR = '7' WHERE AJU_UUID = 'cfgX'"));
    write(catalogue(entry(QStringLiteral("cfgX"), QStringLiteral("9"))));
    a->LoadFromFile();
    a->SetDefaultValues();
    EXPECT_EQ(valor(QStringLiteral("cfgX")), QStringLiteral("7"));
    EXPECT_EQ(str(QStringLiteral("SELECT AJU_PADRAO FROM AJUSTE WHERE AJU_UUID = 'cfgX'")), QStringLiteral("9"));
    // Both dates are cast to text by the same database, so the comparison needs no client-side
    // date format.
    EXPECT_EQ(str(QStringLiteral("SELECT CAST(AJU_LASTLOAD AS VARCHAR(10)) FROM AJUSTE WHERE AJU_UUID = 'cfgX'")),
              str(QStringLiteral("SELECT CAST(CURRENT_DATE AS VARCHAR(10)) FROM RDB$DATABASE")));
}

// A row last loaded two days ago survives a catalogue that does not list it, one three days old is
// deleted; with no catalogue, or an unreadable one, no row is deleted and a missing file is
// reported in a dialog.
TEST_F(AjusteDbTest, SettingsUnlistedForMoreThanTwoDaysGoUnlessTheCatalogueIsMissing)
{
    exec(QStringLiteral("INSERT INTO AJUSTE (AJU_UUID, AJU_VALOR, AJU_LASTLOAD) VALUES ('cfgDois', 'a', CURRENT_DATE - 2)"));
    exec(QStringLiteral("INSERT INTO AJUSTE (AJU_UUID, AJU_VALOR, AJU_LASTLOAD) VALUES ('cfgTres', 'b', CURRENT_DATE - 3)"));
    TCaseAjuste* a = CaseAjuste();
    a->SetDefaultValues();   // no catalogue
    const QString path = TCaseAjuste::CatalogueFile();
    EXPECT_TRUE(dialogs_->Texts().contains(QStringLiteral("O arquivo de configuração ") + path + QStringLiteral(" não foi encontrado!\r\n")
                                           + QStringLiteral("O sistema pode não funcionar adequadamente sem este arquivo!")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AJUSTE")), 2);

    // A truncated document leaves Items empty, and SetDefaultValues with that empty list still
    // deletes neither stale row.
    write("<CONFIG><AJUSTE><UUID>cfgA</UUID>");   // not well-formed: no entry, nothing deleted
    a->LoadFromFile();
    EXPECT_TRUE(a->Items.empty());
    a->SetDefaultValues();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AJUSTE")), 2);

    write(catalogue(entry(QStringLiteral("cfgA"), QStringLiteral("1"))));
    a->LoadFromFile();
    a->SetDefaultValues();
    // cfgDois, two days old, keeps its value while cfgTres, three days old, is gone.
    EXPECT_EQ(valor(QStringLiteral("cfgDois")), QStringLiteral("a"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AJUSTE WHERE AJU_UUID = 'cfgTres'")), 0);
}

TEST_F(AjusteDbTest, CatalogueFormat)
{
    TCaseAjuste* a = CaseAjuste();
    // A root named OUTRO is not accepted: Start loads no item and, unlike a missing file, shows no
    // dialog.
    write(catalogue(entry(QStringLiteral("cfgA"), QStringLiteral("1")), QStringLiteral("OUTRO")));
    a->Start();
    EXPECT_TRUE(a->Items.empty());
    EXPECT_TRUE(dialogs_->Texts().isEmpty());

    // The root matches whatever its case (config), entries can be any element (x, y), child tags
    // are found whatever their case (uuid), unknown tags such as OUTRA are ignored, and the
    // [#LB#], [#MENOR#] and [#MAIOR#] markers in Detalhes become CR LF, < and >.
    write(catalogue(QStringLiteral("<x><uuid>cfgB</uuid><Detalhes>a[#LB#]b [#MENOR#]c[#MAIOR#]</Detalhes>"
                                   "<LISTITEMS>UM;DOIS</LISTITEMS><CASETYPE>cftNumeric</CASETYPE><OUTRA>z</OUTRA></x>"
                                   "<y><UUID>cfgC</UUID><CASETYPE>cftNada</CASETYPE></y>"),
                    QStringLiteral("config")));
    a->LoadFromFile();
    ASSERT_EQ(a->Items.size(), 2u);
    const TAjusteItem* b = a->FindConfig(QStringLiteral("cfgB"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Detalhes, QStringLiteral("a\r\nb <c>"));
    EXPECT_EQ(CaseDefinitionLines(b->ListItems), (QStringList{QStringLiteral("UM"), QStringLiteral("DOIS")}));
    EXPECT_EQ(b->CaseType, cftNumeric);
    // An unknown CASETYPE such as cftNada falls back to cftBoolean.
    EXPECT_EQ(a->FindConfig(QStringLiteral("cfgC"))->CaseType, cftBoolean);
    // FindConfig matches keys with case, so cfgc does not find cfgC.
    EXPECT_EQ(a->FindConfig(QStringLiteral("cfgc")), nullptr);
}

// Each getter reads AJU_VALOR again, so a direct UPDATE shows at once; a boolean is true only when
// the value equals the second item of the entry's BOOLFORMAT exactly.
TEST_F(AjusteDbTest, GettersReadTheDatabaseEachTime)
{
    write(catalogue(entry(QStringLiteral("cfgB"), QStringLiteral("1"), QStringLiteral("<BOOLFORMAT>0;1;-;</BOOLFORMAT>"))
                    + entry(QStringLiteral("cfgV"), QStringLiteral("1")) + entry(QStringLiteral("cfgS"), QStringLiteral("s"),
                                                                           QStringLiteral("<BOOLFORMAT>N;S;-;</BOOLFORMAT>"))
                    + entry(QStringLiteral("cfgU"), QStringLiteral("1"), QStringLiteral("<BOOLFORMAT>1;</BOOLFORMAT>"))
                    + entry(QStringLiteral("cfgF"), QStringLiteral("2,5"), QStringLiteral("<IDCONFIG>G042</IDCONFIG>"))
                    + entry(QStringLiteral("cfgBranco"), QStringLiteral("x"), QStringLiteral("<IDCONFIG>  </IDCONFIG>"))));
    TCaseAjuste* a = CaseAjuste();
    a->SetDefaultValues();
    EXPECT_TRUE(a->GetConfigValueBool(QStringLiteral("cfgB")));
    EXPECT_FALSE(a->GetConfigValueBool(QStringLiteral("cfgS")));   // "s" is not "S"
    EXPECT_FALSE(a->GetConfigValueBool(QStringLiteral("cfgU")));   // a format of one item
    EXPECT_FALSE(a->GetConfigValueBool(QStringLiteral("cfgV")));   // an entry without a format
    // The float getter reads the comma as decimal separator, while the integer getter gives 0 for
    // 2,5 instead of truncating it.
    EXPECT_DOUBLE_EQ(a->GetConfigValueFloat(QStringLiteral("cfgF")), 2.5);
    EXPECT_EQ(a->GetConfigValueInt(QStringLiteral("cfgF")), 0);
    // The doubled quote stores a key containing an apostrophe, checking that the getters' lookup
    // copes with such a key.
    exec(QStringLiteral("INSERT INTO AJUSTE (AJU_UUID, AJU_VALOR, AJU_LASTLOAD) VALUES ('cfg''Q', '1', CURRENT_DATE)"));
    EXPECT_EQ(a->GetConfigValue(QStringLiteral("cfg'Q")), QStringLiteral("1"));
    EXPECT_TRUE(a->GetConfigValueBool(QStringLiteral("cfg'Q")));   // not in the catalogue: "0;1;-;"
    exec(QStringLiteral("UPDATE AJUSTE SET AJU_VALOR = '0' WHERE AJU_UUID = 'cfgB'"));
    EXPECT_FALSE(a->GetConfigValueBool(QStringLiteral("cfgB")));
    EXPECT_EQ(a->GetConfigValue(QStringLiteral("cfgNenhum")), QString());
    // GetConfigIdent wraps the entry's IDCONFIG in a sentence; an IDCONFIG of blanks gives an
    // empty string, not a sentence without a code.
    EXPECT_EQ(a->GetConfigIdent(QStringLiteral("cfgF")),
              QStringLiteral("É possível ajustar isso alterando a configuração código G042 em \"ajustes globais\"."));
    EXPECT_EQ(a->GetConfigIdent(QStringLiteral("cfgBranco")), QString());
}

// ApplyAllAjustes pushes stored values into the running program through the hooks; RestoreDefault,
// ExecuteEdit and AdjustControl act on the record OpenDataset selects.
TEST_F(AjusteDbTest, ApplyingSettingsChangesTheRunningProgram)
{
    int gorjetas = 0;
    bool modoAberto = false;
    // The hooks replace the real actions: CriaGorjeta only counts its calls, and ModoExibeCase
    // checks the compact and ignore lists it is handed, then writes a new hidden list and returns
    // true.
    SetAjusteHooks({.CriaGorjeta = [&] { ++gorjetas; },
                    .ModoExibeCase = [&](QString& hidden, const QString& compact, const QString& ignore) {
                        modoAberto = true;
                        EXPECT_TRUE(compact.startsWith(QStringLiteral("{CFEDET-CDE_DET_OBSFISCODET}")));
                        EXPECT_TRUE(ignore.contains(QStringLiteral("{USUARIO}")));
                        hidden = QStringLiteral("{PESSOA-PES_SITE}");
                        return true;
                    }});
    write(catalogue(entry(QStringLiteral("cfgReportCab"), QStringLiteral("rhCenter"), QStringLiteral("<CASETYPE>cftCombo</CASETYPE>"))
                    + entry(QStringLiteral("cfgModoExibicao"), QStringLiteral("{VENDA-VEN_OBS}"))
                    + entry(QStringLiteral("cfgPDVGorjetaPercentual"), QStringLiteral("10"),
                            QStringLiteral("<CASETYPE>cftNumeric</CASETYPE>"))));
    TCaseAjuste* a = CaseAjuste();
    a->SetDefaultValues();
    a->ApplyAllAjustes();
    // cfgReportCab's value sets the header alignment, and cfgModoExibicao's value becomes the
    // hidden case fields.
    EXPECT_EQ(ReportHeaderValues().ReportHeaderAlign, TBVReportHeader::rhCenter);
    EXPECT_EQ(CaseHiddenFields(), QStringLiteral("{VENDA-VEN_OBS}"));
    EXPECT_EQ(gorjetas, 0);   // start-up creates no product

    // Restoring the default applies it with product creation.
    exec(QStringLiteral("UPDATE AJUSTE SET AJU_VALOR = '0' WHERE AJU_UUID = 'cfgPDVGorjetaPercentual'"));
    ASSERT_TRUE(a->OpenDataset(QStringLiteral("WHERE AJU_UUID = 'cfgPDVGorjetaPercentual'")));
    // Queues a true answer for the dialog RestoreDefault shows.
    dialogs_->Queue(true);
    a->RestoreDefault();
    EXPECT_EQ(valor(QStringLiteral("cfgPDVGorjetaPercentual")), QStringLiteral("10"));
    EXPECT_EQ(gorjetas, 1);
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("Valor restaurado!"));

    // The display-mode setting never opens the edit window.
    ASSERT_TRUE(a->OpenDataset(QStringLiteral("WHERE AJU_UUID = 'cfgModoExibicao'")));
    // ExecuteEdit returns false for this setting; the value ModoExibeCase writes into hidden is
    // stored both in AJUSTE and in CaseHiddenFields.
    EXPECT_FALSE(a->ExecuteEdit());
    EXPECT_TRUE(modoAberto);
    EXPECT_EQ(windows_.Shown[int(cwrInput)], 0);
    EXPECT_EQ(valor(QStringLiteral("cfgModoExibicao")), QStringLiteral("{PESSOA-PES_SITE}"));
    EXPECT_EQ(CaseHiddenFields(), QStringLiteral("{PESSOA-PES_SITE}"));

    // The value field takes the kind of the setting being edited.
    ASSERT_TRUE(a->OpenDataset(QStringLiteral("WHERE AJU_UUID = 'cfgPDVGorjetaPercentual'")));
    // AdjustControl gives AJU_VALOR the non-database variant of the setting's numeric kind.
    a->AdjustControl();
    EXPECT_EQ(a->FieldByName(QStringLiteral("AJU_VALOR"))->FIELDTYPE, cftNoDBNumeric);
}

// Loads the catalogue from the source tree and checks that each entry gets a row, that some known
// keys exist (one with an accented name, read as UTF-8), and a few shipped defaults and kinds.
TEST_F(AjusteDbTest, TheShippedCatalogueListsEverySetting)
{
    QFile f(SourceDir() + QStringLiteral("/data/Configura/ajustes.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    write(f.readAll());
    TCaseAjuste* a = CaseAjuste();
    a->SetDefaultValues();
    EXPECT_GE(a->Items.size(), 120u);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AJUSTE")), int(a->Items.size()));
    for (const char* key : {"cfgLogApagarDias", "cfgPontoRapido", "cfgModoExibicao", "cfgPDVPeríodo", "cfgImpTitOSCancelado"})
        EXPECT_NE(a->FindConfig(QString::fromUtf8(key)), nullptr) << key;
    EXPECT_EQ(a->GetConfigValue(QStringLiteral("cfgCasasHoras")), QStringLiteral("3"));
    EXPECT_FALSE(a->GetConfigValueBool(QStringLiteral("cfgPontoRapido")));
    EXPECT_EQ(a->FindConfig(QStringLiteral("cfgDetContratoBoleto"))->CaseType, cftFrame);
}
