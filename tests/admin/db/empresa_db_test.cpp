// The company module on the real schema: the logged company, tax-number lookups, the report
// header, the save and delete rules, and the sharing filter applied to other modules' statements,
// searches and lookup lists, checked by the rows each company really sees.
#include "caseevents.h"
#include "schemadb.h"

#include "libCase.h"
#include "libDBDataset.h"
#include "libReportHeader.h"
#include "libfiles.h"
#include "libtrace.h"
#include "uniDataEmpresa.h"
#include "uniSegmentos.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>

namespace {
// Reads a file from the source tree, recording a non-fatal failure when it cannot be opened and
// then returning readAll's empty result, so SetUp carries on.
QByteArray sourceFile(const QString& rel)
{
    QFile f(SourceDir() + QLatin1Char('/') + rel);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << rel.toStdString();
    return f.readAll();
}

// A small sales definition whose own SQL keeps types A and B with an OR, so tests see whether the
// sharing filter keeps that OR inside parentheses; it has a company lookup, a people lookup and
// one search.
const char* kVenda = R"(<FORM><FORMNAME>Vendas</FORMNAME><ID>VENDA</ID><TABLENAME>VENDA</TABLENAME><KEYFIELD>VEN_UUID</KEYFIELD>
<SQL>SELECT * FROM VENDA WHERE VEN_TIPO = 'A' OR VEN_TIPO = 'B'</SQL>
<FIELDLIST><ITEM><FIELDNAME>VEN_UUID</FIELDNAME><FIELDTYPE>cftText</FIELDTYPE></ITEM>
<ITEM><FIELDNAME>EMP_UUID</FIELDNAME><FIELDTYPE>cftLookup</FIELDTYPE><LISTSQL>SELECT EMP_UUID, EMP_FANTASIA FROM EMPRESA</LISTSQL><LISTFIELDKEY>EMP_UUID</LISTFIELDKEY><LISTFIELDVIEW>EMP_FANTASIA</LISTFIELDVIEW></ITEM>
<ITEM><FIELDNAME>PES_UUID</FIELDNAME><FIELDTYPE>cftLookup</FIELDTYPE><LISTSQL>SELECT PES_UUID, PES_NOME FROM PESSOA</LISTSQL><LISTFIELDKEY>PES_UUID</LISTFIELDKEY><LISTFIELDVIEW>PES_NOME</LISTFIELDVIEW></ITEM>
<ITEM><FIELDNAME>VEN_TIPO</FIELDNAME><FIELDTYPE>cftText</FIELDTYPE></ITEM></FIELDLIST>
<SEARCHLIST><ITEM><ID>SA</ID><DISPLAYTEXT>A</DISPLAYTEXT><SQL>WHERE VEN_TIPO = 'A'</SQL></ITEM></SEARCHLIST></FORM>)";

// A minimal people definition, used as a lookup module and to see which people each level shares.
const char* kPessoa = R"(<FORM><FORMNAME>Pessoas</FORMNAME><ID>PESSOA</ID><TABLENAME>PESSOA</TABLENAME><KEYFIELD>PES_UUID</KEYFIELD>
<SQL>SELECT * FROM PESSOA</SQL>
<FIELDLIST><ITEM><FIELDNAME>PES_UUID</FIELDNAME><FIELDTYPE>cftText</FIELDTYPE></ITEM>
<ITEM><FIELDNAME>PES_NOME</FIELDNAME><FIELDTYPE>cftText</FIELDTYPE></ITEM></FIELDLIST></FORM>)";
} // namespace

// Sets up the company module over the real schema with two companies, the built-in company, six
// sales and three people, logged in as E1 in the gsComercio segment.
class EmpresaDbTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // Stops if the base setup failed fatally, since every later step needs its database.
        if (HasFatalFailure()) return;
        // Clears process-wide caches so definitions, managed lookup fields and header values from
        // earlier tests cannot leak in; the lookup test checks the exact managed list.
        CaseDefinitionClearCache();
        ClearManagedLookupFields();
        ClearReportHeaderValues();
        // Saved here and put back in TearDown, since tests change the segment.
        savedSeg_ = SegmentoAtual();
        // The company module uses the shipped definition, while sales and people use the small
        // definitions above.
        writeFile(QStringLiteral("Estrutura/empresa.xml"), sourceFile(QStringLiteral("data/Estrutura/empresa.xml")));
        writeFile(QStringLiteral("Estrutura/venda.xml"), kVenda);
        writeFile(QStringLiteral("Estrutura/pessoa.xml"), kPessoa);
        // The municipality and country lists that the save checks and the country field's items
        // come from.
        for (const char* f : {"municipios_ibge.ini", "paises_bacen.ini"})
            writeFile(QStringLiteral("Configura/") + QLatin1String(f), sourceFile(QStringLiteral("data/Configura/") + QLatin1String(f)));
        exec(QStringLiteral("CREATE TABLE VENDA (VEN_UUID VARCHAR(36) NOT NULL PRIMARY KEY, EMP_UUID VARCHAR(36), "
                            "PES_UUID VARCHAR(36), VEN_TIPO VARCHAR(1))"));
        exec(QStringLiteral("CREATE TABLE PESSOA (PES_UUID VARCHAR(36) NOT NULL PRIMARY KEY, EMP_UUID VARCHAR(36), "
                            "PES_NOME VARCHAR(50), PES_IDINTERNO VARCHAR(36))"));
        // Two active companies at the isolated level, each with a tax number, plus the inactive
        // IDDEFAULT with no sharing level.
        addEmpresa(QStringLiteral("E1"), QStringLiteral("PRIMEIRA"), QStringLiteral("itemIsolado"), QStringLiteral("11222333000181"));
        addEmpresa(QStringLiteral("E2"), QStringLiteral("SEGUNDA"), QStringLiteral("itemIsolado"), QStringLiteral("99888777000100"));
        exec(QStringLiteral("INSERT INTO EMPRESA (EMP_UUID, EMP_FANTASIA, EMP_IDINTERNO, EMP_ATIVO) VALUES ('IDDEFAULT', 'PADRAO', 'IDDEFAULT', 0)"));
        // Two sales of each type A, B and C per company, keyed company plus type (E1A ...); type C
        // never passes the module's own SQL.
        for (const char* e : {"E1", "E2"})
            for (const char* t : {"A", "B", "C"})
                exec(QStringLiteral("INSERT INTO VENDA VALUES (:U, :E, NULL, :T)"),
                     {{QStringLiteral("U"), QLatin1String(e) + QLatin1String(t)}, {QStringLiteral("E"), QLatin1String(e)},
                      {QStringLiteral("T"), QLatin1String(t)}});
        exec(QStringLiteral("INSERT INTO PESSOA VALUES ('P1', 'E1', 'ANA', NULL)"));
        exec(QStringLiteral("INSERT INTO PESSOA VALUES ('P2', 'E2', 'BIA', NULL)"));
        // P3, with an internal id, is the person the gsComercio segment shares with every company,
        // as RowsEachLevelSees shows.
        exec(QStringLiteral("INSERT INTO PESSOA VALUES ('P3', 'E2', 'CONSUMIDOR', 'IDCONSUMIDOR')"));
        login(QStringLiteral("E1"));
        SetSegmentoAtual(gsComercio);
    }
    void TearDown() override
    {
        venda_.reset();
        pessoa_.reset();
        // The modules are released before the shared company module is freed; then login keys,
        // segment, header values and the fiscal logo are reset for the next test.
        CaseEmpresaFree();
        SetLoginKeys({});
        SetSegmentoAtual(savedSeg_);
        ClearReportHeaderValues();
        SetFiscalLogoFile(QString());
        SchemaDbTest::TearDown();
    }
    // Runs SQL and fails the test fatally with the database's error text; the ASSERT returns only
    // from this helper, so the caller goes on.
    void exec(const QString& sql, const TBVParams& p = {}) { ASSERT_TRUE(db().ExecuteSQL(sql, p)) << db().LastError().toStdString(); }
    // Inserts an active gsComercio company with the given key, name, sharing level and tax number.
    void addEmpresa(const QString& key, const QString& name, const QString& level, const QString& cnpj)
    {
        exec(QStringLiteral("INSERT INTO EMPRESA (EMP_UUID, EMP_FANTASIA, EMP_COMPARTILHA, EMP_DOCCNPJ, EMP_SEGMENTO, EMP_ATIVO) "
                            "VALUES (:K, :N, :L, :C, 'gsComercio', 1)"),
             {{QStringLiteral("K"), key}, {QStringLiteral("N"), name}, {QStringLiteral("L"), level}, {QStringLiteral("C"), cnpj}});
    }
    // Sets the login keys to user U1 and the given company, which OpenLogged and the sharing
    // filter then use as the logged company.
    void login(const QString& empresa)
    {
        TBVLoginKeys k;
        k.UsuarioUUID = QStringLiteral("U1");
        k.EmpresaUUID = empresa;
        SetLoginKeys(k);
    }
    // Changes only E1's sharing level, E1 being the company SetUp logs in.
    void setLevel(const QString& level)
    {
        exec(QStringLiteral("UPDATE EMPRESA SET EMP_COMPARTILHA = :L WHERE EMP_UUID = 'E1'"), {{QStringLiteral("L"), level}});
        CaseEmpresaFree();   // a fresh module reads the new level
    }
    // Creates, starts and stores a module from a written definition; the caller's unique_ptr owns
    // it and TearDown releases it.
    TCaseForm* module(std::unique_ptr<TCaseForm>& m, const char* file)
    {
        m = std::make_unique<TCaseForm>();
        m->DefinitionFile = QLatin1String(file);
        m->DBManager = &db();
        m->Start();
        return m.get();
    }
    // The keys of the rows the module shows after the list window's sharing step.
    QStringList visibleRows(TCaseForm* m)
    {
        // cekView in phase 0 applies the company's sharing condition to the module's statement
        // before it opens.
        CaseEmpresa()->AdjustCompartilha(m, cekView, m, 0);
        EXPECT_TRUE(m->OpenDataset());
        QStringList keys;
        m->Dataset->FetchAll();
        for (m->Dataset->First(); !m->Dataset->Eof(); m->Dataset->Next()) keys << m->GetKeyValue();
        keys.sort();
        return keys;
    }
    TGestaoSegmento savedSeg_ = gsCasaNoturna;
    std::unique_ptr<TCaseForm> venda_, pessoa_;
    TCaseScriptedWindows windows_;
};

// OpenLogged moves to the login company and OpenCNPJ to the company with a given tax number; the
// lists filled at start and the active-company combo are checked too.
TEST_F(EmpresaDbTest, LoggedCompanyAndTaxNumberLookup)
{
    TCaseEmpresa* e = CaseEmpresa();
    e->OpenLogged();
    EXPECT_EQ(e->GetKeyValue(), QStringLiteral("E1"));
    e->OpenCNPJ(QStringLiteral("99888777000100"));
    EXPECT_EQ(e->GetKeyValue(), QStringLiteral("E2"));
    e->OpenCNPJ(QStringLiteral("00000000000000"));   // no such company: the logged one stays current
    EXPECT_EQ(e->GetKeyValue(), QStringLiteral("E1"));
    // A tax number made of quotes and SQL also finds nothing and leaves E1 current.
    e->OpenCNPJ(QStringLiteral("' OR 1=1 --"));
    EXPECT_EQ(e->GetKeyValue(), QStringLiteral("E1"));
    // The certificate file name is cert_ plus the current company's tax number plus .ini.
    EXPECT_EQ(e->GetCertFileName(), QStringLiteral("cert_11222333000181.ini"));

    // The lists filled at start: countries and the regime enumerations.
    EXPECT_TRUE(e->FieldByName(QStringLiteral("EMP_ENDPAIS"))->LISTITEMS.contains(QStringLiteral("Brasil")));
    const TCaseField* regime = e->FieldByName(QStringLiteral("EMP_REGIME"));
    EXPECT_EQ(regime->LISTVALUES, (QStringList{QStringLiteral("crtSimplesNacional"), QStringLiteral("crtSimplesExcessoReceita"),
                                               QStringLiteral("crtRegimeNormal")}));
    EXPECT_EQ(regime->LISTITEMS.last(), QStringLiteral("REGIME NORMAL"));
    EXPECT_EQ(e->FieldByName(QStringLiteral("EMP_REGIMECTE"))->LISTVALUES.size(), 5);
    EXPECT_EQ(e->FieldByName(QStringLiteral("EMP_REGIMEISS"))->LISTVALUES.last(), QStringLiteral("RTISSNenhum"));

    // The company combo lists the active companies by name.
    QComboBox combo;
    e->CreateMemoryLookup(&combo);
    // Two items, because the inactive IDDEFAULT is left out.
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("PRIMEIRA"));
    combo.setCurrentIndex(1);
    // GetMemoryLookupUUID gives the key of the combo's current item.
    EXPECT_EQ(e->GetMemoryLookupUUID(), QStringLiteral("E2"));
    e->DestroyMemoryLookup();
    EXPECT_FALSE(e->CompanyLookupList);
}

// AdjustReport writes the logged company's photo to Temp and fills the header from its lines,
// keeping the alignment set before; a company without photo or lines clears both.
TEST_F(EmpresaDbTest, AddressAndReportHeader)
{
    // Encodes a 4 by 4 red image as PNG bytes to store in EMP_FOTO and compare with the written
    // file.
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    exec(QStringLiteral("UPDATE EMPRESA SET EMP_FOTO = :F, EMP_LINHA1 = 'L1', EMP_LINHA4 = 'L4', EMP_ENDLOG = 'RUA A', "
                        "EMP_ENDNUM = '10', EMP_ENDMUN = 'CURITIBA', EMP_ENDUF = 'PR', EMP_ENDCEP = '80000000' WHERE EMP_UUID = 'E1'"),
         {{QStringLiteral("F"), png}});
    SetReportHeaderAlign(QStringLiteral("rhRight"));
    // A file already there gets overwritten with the photo.
    writeFile(QStringLiteral("Temp/logoreport.png"), "velho");
    TCaseEmpresa* e = CaseEmpresa();
    e->AdjustReport();
    const TBVReportHeaderValues v = ReportHeaderValues();
    EXPECT_EQ(v.ReportLogoFile, FileDirTemp() + QStringLiteral("logoreport.png"));
    EXPECT_EQ(readFile(QStringLiteral("Temp/logoreport.png")), png);
    EXPECT_EQ(v.ReportHeader1, QStringLiteral("L1"));
    // EMP_LINHA2 was never set, so that header line is empty.
    EXPECT_EQ(v.ReportHeader2, QString());
    EXPECT_EQ(v.ReportHeader4, QStringLiteral("L4"));
    EXPECT_EQ(v.ReportHeaderAlign, TBVReportHeader::rhRight);   // the setting's alignment is kept
    EXPECT_EQ(FiscalLogoFile(), v.ReportLogoFile);
    EXPECT_EQ(e->GetEnderecoCompleto(), QStringLiteral("RUA A, 10 - CURITIBA/PR - CEP: 80000000"));

    // A company without a logo prints none.
    login(QStringLiteral("E2"));
    e->AdjustReport();
    EXPECT_EQ(ReportHeaderValues().ReportLogoFile, QString());
    EXPECT_EQ(ReportHeaderValues().ReportHeader1, QString());
}

// The save rejects a city/state pair or a country not found in the lists and stores the codes of
// valid ones; the built-in company can be neither removed nor cloned.
TEST_F(EmpresaDbTest, SaveChecksCodesAndBuiltInCompanyCannotBeRemoved)
{
    TCaseEmpresa* e = CaseEmpresa();
    // Each edit scripts the input window to fill fields and save, answering mrOk only when
    // ExecuteSave succeeds, so ExecuteEdit is true only for a saved record; dialogs are cleared
    // first so Texts holds only this attempt's messages.
    auto editWith = [&](const std::function<void(TCaseForm*)>& fill) {
        windows_.OnInput = [&](TCaseForm* m) {
            fill(m);
            return m->ExecuteSave() ? mrOk : mrCancel;
        };
        dialogs_->Clear();
        return e->ExecuteEdit();
    };
    e->OpenLogged();
    EXPECT_FALSE(editWith([](TCaseForm* m) {
        m->SetFieldValueStr(QStringLiteral("EMP_ENDMUN"), QStringLiteral("CIDADE INVENTADA"));
        m->SetFieldValueStr(QStringLiteral("EMP_ENDUF"), QStringLiteral("SP"));
    }));
    EXPECT_TRUE(dialogs_->Texts().contains(QStringLiteral("A cidade e/ou uf informada é inválida, corrija o cadastro para salvar!")));
    e->OpenLogged();
    // Only the state filled: the check runs and fails.
    EXPECT_FALSE(editWith([](TCaseForm* m) {
        m->SetFieldValueStr(QStringLiteral("EMP_ENDMUN"), QString());
        m->SetFieldValueStr(QStringLiteral("EMP_ENDUF"), QStringLiteral("SP"));
    }));
    EXPECT_TRUE(dialogs_->Texts().contains(QStringLiteral("A cidade e/ou uf informada é inválida, corrija o cadastro para salvar!")));
    EXPECT_FALSE(editWith([](TCaseForm* m) {
        m->SetFieldValueStr(QStringLiteral("EMP_ENDMUN"), QStringLiteral("São Paulo"));
        m->SetFieldValueStr(QStringLiteral("EMP_ENDUF"), QStringLiteral("SP"));
        m->SetFieldValueStr(QStringLiteral("EMP_ENDPAIS"), QStringLiteral("TERRA DO NUNCA"));
    }));
    EXPECT_TRUE(dialogs_->Texts().contains(QStringLiteral("O país informado é inválido, corrija o cadastro para salvar!")));
    // City, state and country valid, plus a tax city; on failure the dialog texts are printed.
    EXPECT_TRUE(editWith([](TCaseForm* m) {
        m->SetFieldValueStr(QStringLiteral("EMP_ENDMUN"), QStringLiteral("São Paulo"));
        m->SetFieldValueStr(QStringLiteral("EMP_ENDUF"), QStringLiteral("SP"));
        m->SetFieldValueStr(QStringLiteral("EMP_ICMS_MUN"), QStringLiteral("Curitiba"));
        m->SetFieldValueStr(QStringLiteral("EMP_ICMS_UF"), QStringLiteral("PR"));
        m->SetFieldValueStr(QStringLiteral("EMP_ENDPAIS"), QStringLiteral("BRASIL"));
    })) << dialogs_->Texts().join(QLatin1Char('|')).toStdString();
    // The save filled the code columns of the address city, the tax city and the country from the
    // lists.
    EXPECT_EQ(db().GetValueInteger(QStringLiteral("SELECT EMP_ENDMUNCOD FROM EMPRESA WHERE EMP_UUID = 'E1'")), 3550308);
    EXPECT_EQ(db().GetValueInteger(QStringLiteral("SELECT EMP_ICMS_MUNCOD FROM EMPRESA WHERE EMP_UUID = 'E1'")), 4106902);
    EXPECT_EQ(db().GetValueInteger(QStringLiteral("SELECT EMP_ENDPAISCOD FROM EMPRESA WHERE EMP_UUID = 'E1'")), 1058);

    // The built-in company.
    login(QStringLiteral("IDDEFAULT"));
    e->OpenLogged();
    dialogs_->Clear();
    // The confirmation is answered yes, so the refusal comes from the built-in rule.
    dialogs_->Queue(true);
    EXPECT_FALSE(e->ExecuteDelete());
    EXPECT_TRUE(dialogs_->Texts().contains(
        QStringLiteral("Esta empresa é utilizada como \"padrão\" pelo sistema e, por isso, não pode ser removida!")));
    EXPECT_EQ(db().GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM EMPRESA WHERE EMP_UUID = 'IDDEFAULT'")), 1);
    // Nor cloned.
    dialogs_->Clear();
    // Cloning is stopped by an EAbort thrown from the case event, after its message is shown.
    EXPECT_THROW(e->DoCaseEvent(e->ID, cekCloneRecord, 0, e), EAbort);
    EXPECT_EQ(dialogs_->LastText(),
              QStringLiteral("Esta empresa é utilizada como \"padrão\" pelo sistema e, por isso, não pode ser clonada (para evitar erros)!"));
    // Its documents are generated with the company's name in the title.
    QString title, key;
    // Captures the title and key the document action receives; it is set back to nullptr right
    // after the report event.
    SetCaseDocumentoExecutar([&](TCaseForm*, const QString& t, const QString& k) { title = t, key = k; });
    TCaseReport* documento = e->Reports.at(size_t(e->FindByID(QStringLiteral("DOCUMENTO"), 4))).get();
    e->DoCaseEvent(e->ID, cekReport, 0, documento);
    SetCaseDocumentoExecutar(nullptr);
    EXPECT_EQ(title, QStringLiteral("da empresa PADRAO"));
    EXPECT_EQ(key, QStringLiteral("IDDEFAULT"));
    // A company made in the program can be removed.
    e->OpenCNPJ(QStringLiteral("99888777000100"));
    dialogs_->Queue(true);
    EXPECT_TRUE(e->ExecuteDelete()) << dialogs_->Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(db().GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM EMPRESA WHERE EMP_UUID = 'E2'")), 0);
}

// GetSQLCompartilha adds the logged company's condition when the company does not reach the given
// level, wrapping any existing WHERE condition in parentheses; AdjustFormVisibility applies it to
// a module and recomputes it from the base texts each time.
TEST_F(EmpresaDbTest, StatementsGetTheCompanyFilterAfterTheirOwnCondition)
{
    TCaseEmpresa* e = CaseEmpresa();
    // With no statement the result is just the WHERE clause.
    EXPECT_EQ(e->GetSQLCompartilha(QString(), QString(), QStringLiteral("itemTotal"), QStringLiteral("VENDA")),
              QStringLiteral(" WHERE (VENDA.EMP_UUID = 'E1' )"));
    // The OR stays inside its parentheses, so the company condition binds to the whole original
    // condition.
    const QString withWhere = e->GetSQLCompartilha(QStringLiteral("SELECT * FROM VENDA WHERE X = 1 OR Y = 2"), QString(),
                                                   QStringLiteral("itemTotal"), QStringLiteral("VENDA"));
    EXPECT_TRUE(withWhere.contains(QStringLiteral("WHERE (X = 1 OR Y = 2) AND (VENDA.EMP_UUID = 'E1' )"))) << withWhere.toStdString();
    EXPECT_TRUE(e->GetSQLCompartilha(QStringLiteral("SELECT * FROM VENDA"), QString(), QStringLiteral("itemTotal"),
                                     QStringLiteral("VENDA")).contains(QStringLiteral("WHERE (VENDA.EMP_UUID = 'E1' )")));
    // A level the company reaches leaves the statement as it is.
    EXPECT_EQ(e->GetSQLCompartilha(QStringLiteral("SELECT 1 FROM X"), QString(), QStringLiteral("itemIsolado"), QStringLiteral("X")),
              QStringLiteral("SELECT 1 FROM X"));

    TCaseForm* v = module(venda_, "venda.xml");
    e->AdjustFormVisibility(v);
    // The search's own condition is wrapped the same way before the company condition.
    EXPECT_EQ(v->Searches[0]->SQL, QStringLiteral("WHERE (VEN_TIPO = 'A')  AND (VENDA.EMP_UUID = 'E1' )"));
    EXPECT_EQ(EmpresaCondicaoCompartilha(v), QStringLiteral("(VENDA.EMP_UUID = 'E1' )"));
    // At ITEMTOTAL, spelt in capitals, the filter goes: the search and module statement return to
    // their base texts and the condition is empty.
    setLevel(QStringLiteral("ITEMTOTAL"));
    CaseEmpresa()->AdjustFormVisibility(v);
    EXPECT_EQ(v->Searches[0]->SQL, QStringLiteral("WHERE (VEN_TIPO = 'A')"));
    EXPECT_EQ(v->SQL, v->BaseSQL);
    EXPECT_EQ(EmpresaCondicaoCompartilha(v), QString());
}

// Counts the rows each sharing level shows in sales and people; sales follow only the level, while
// people also include the segment's shared person.
TEST_F(EmpresaDbTest, RowsEachLevelSees)
{
    TCaseForm* v = module(venda_, "venda.xml");
    TCaseForm* p = module(pessoa_, "pessoa.xml");
    // Isolated: the module's "A OR B" condition cannot bring another company's rows.
    EXPECT_EQ(visibleRows(v), (QStringList{QStringLiteral("E1A"), QStringLiteral("E1B")}));
    EXPECT_EQ(visibleRows(p), (QStringList{QStringLiteral("P1"), QStringLiteral("P3")}));   // built-in people shared
    // The search adds type A to the filtered statement, leaving only E1A.
    v->Searches[0]->OpenDataSet();
    EXPECT_EQ(v->GetRecordCount(), 1);

    SetSegmentoAtual(gsImobiliaria);   // no shared built-in people there
    EXPECT_EQ(visibleRows(p), (QStringList{QStringLiteral("P1")}));

    // Empty and unknown levels act as isolated, both partial levels share people but not sales,
    // and ITEMTOTAL shares both; gsImobiliaria is still in force, so isolated people count 1.
    const struct { const char* level; int vendas; int pessoas; } cases[] = {
        {"", 2, 1}, {"misspelt", 2, 1}, {"itemParcial1", 2, 3}, {"itemParcial3", 2, 3}, {"ITEMTOTAL", 4, 3},
    };
    for (const auto& c : cases) {
        setLevel(QLatin1String(c.level));
        EXPECT_EQ(visibleRows(v).size(), c.vendas) << c.level;
        EXPECT_EQ(visibleRows(p).size(), c.pessoas) << c.level;
    }
}

// Lookup lists of other modules' fields get the sharing condition on a phase 0 control update,
// except the company lookup; after a cekRefreshLookupSql the field is recorded as managed and left
// untouched.
TEST_F(EmpresaDbTest, LookupListsAreFilteredUntilTheModuleTakesThemOver)
{
    TCaseForm* v = module(venda_, "venda.xml");
    TCaseForm* p = module(pessoa_, "pessoa.xml");
    TCaseField* pes = v->FieldByName(QStringLiteral("PES_UUID"));
    TCaseField* emp = v->FieldByName(QStringLiteral("EMP_UUID"));
    // Each lookup field gets a module: people get the people module, companies a separate
    // TCaseEmpresa owned by the test.
    pes->LookupModule = p;
    std::unique_ptr<TCaseEmpresa> empLookup = std::make_unique<TCaseEmpresa>();
    empLookup->DBManager = &db();
    emp->LookupModule = empLookup.get();
    // In gsImobiliaria no person is shared, so the filtered list holds only P1.
    SetSegmentoAtual(gsImobiliaria);

    CaseEmpresa()->AdjustCompartilha(v, cekUpdateControl, pes, 0);
    EXPECT_TRUE(pes->LISTSQL.contains(QStringLiteral("WHERE (PESSOA.EMP_UUID = 'E1' )"))) << pes->LISTSQL.toStdString();
    EXPECT_EQ(db().GetFieldListValues(pes->LISTSQL).trimmed(), QStringLiteral("P1"));
    CaseEmpresa()->AdjustCompartilha(v, cekUpdateControl, emp, 0);   // the company lookup is never filtered
    EXPECT_EQ(emp->LISTSQL, emp->LISTSQLBase);
    CaseEmpresa()->AdjustCompartilha(v, cekUpdateControl, pes, 1);   // phase 1: nothing

    // Once the module's code replaced the list, the filter leaves it alone for the rest of the run.
    CaseEmpresa()->AdjustCompartilha(v, cekRefreshLookupSql, pes, 0);
    // A second refresh does not add the field twice; the managed list holds table.field entries,
    // each ended by a semicolon.
    CaseEmpresa()->AdjustCompartilha(v, cekRefreshLookupSql, pes, 0);
    EXPECT_EQ(ManagedLookupFields(), QStringLiteral("VENDA.PES_UUID;"));
    pes->LISTSQL = QStringLiteral("SELECT PES_UUID, PES_NOME FROM PESSOA WHERE PES_NOME = 'BIA'");
    CaseEmpresa()->AdjustCompartilha(v, cekUpdateControl, pes, 0);
    EXPECT_EQ(pes->LISTSQL, QStringLiteral("SELECT PES_UUID, PES_NOME FROM PESSOA WHERE PES_NOME = 'BIA'"));
    empLookup.reset();
}
