// Business segments: names, the segment tests against the segments each one is meant for, the
// module-number test of the main window, the new-database segment prompt and the per-module
// switches applied to record modules built from definition text.
#include "testsupport.h"

#include "libCase.h"
#include "libCaseDefinition.h"
#include "uniSegmentos.h"

#include <set>

namespace {
using SegTest = bool (*)();

// Restores the current segment when destroyed; as a fixture member, it undoes each test's
// SetSegmentoAtual.
struct SegmentGuard {
    TGestaoSegmento saved = SegmentoAtual();
    ~SegmentGuard() { SetSegmentoAtual(saved); }
};

// All 18 segments, 0 to 17, except the listed ones.
std::set<TGestaoSegmento> allBut(std::initializer_list<TGestaoSegmento> out)
{
    std::set<TGestaoSegmento> s;
    for (int i = 0; i < 18; ++i) s.insert(TGestaoSegmento(i));
    for (auto o : out) s.erase(o);
    return s;
}

class SegmentoTest : public MercatorTest {
protected:
    SegmentGuard guard_;

    // Builds a record module from definition text; a parse error is reported but does not stop the
    // test, and Started is set directly instead of calling Start.
    std::unique_ptr<TCaseForm> module(const QString& xml)
    {
        const TCaseDefinitionResult r = CaseDefinitionParse(xml.toUtf8());
        EXPECT_TRUE(r.Error.isEmpty()) << r.Error.toStdString();
        auto m = std::make_unique<TCaseForm>();
        m->LoadDefinition(*r.Definition);
        m->Started = true;
        return m;
    }
    // Dereferences FieldByName's result, so the ID must be a field of the definition.
    static bool fieldActive(TCaseForm* m, const char* id) { return m->FieldByName(QLatin1String(id))->GetActive(); }
    // Answers for the first action with the ID; a missing ID adds a failure and answers false.
    static bool actionActive(TCaseForm* m, const char* id)
    {
        for (auto& a : m->Actions)
            if (a->ID == QLatin1String(id)) return a->Active;
        ADD_FAILURE() << id;
        return false;
    }
};

// Each name becomes a text field shown in input.
QString fields(std::initializer_list<const char*> names)
{
    QString out;
    for (const char* n : names)
        out += QStringLiteral("<ITEM><FIELDNAME>%1</FIELDNAME><FIELDTYPE>cftText</FIELDTYPE><OPTIONS>cfoShowInInput;</OPTIONS></ITEM>").arg(QLatin1String(n));
    return out;
}
// ID-only items, used for actions, reports, searches and subdetails alike.
QString items(std::initializer_list<const char*> ids)
{
    QString out;
    for (const char* n : ids) out += QStringLiteral("<ITEM><ID>%1</ID></ITEM>").arg(QLatin1String(n));
    return out;
}
} // namespace

TEST_F(SegmentoTest, NamesAndIdentifiers)
{
    // Indices 0 to 17 have names; 18 is past the end and gives an empty string.
    EXPECT_EQ(seg_nome(0), QStringLiteral("BARES E CASAS NOTURNAS"));
    EXPECT_EQ(seg_nome(17), QStringLiteral("VIDRAÇARIAS"));
    EXPECT_EQ(seg_nome(18), QString());
    EXPECT_EQ(seg_nomeindex(QStringLiteral("PIZZARIAS")), 14);
    EXPECT_EQ(seg_nomeident(QStringLiteral("PIZZARIAS")), QStringLiteral("gsPizzaria"));
    // seg_nomeindex matches exact text, so the lower-case name does not give 14.
    EXPECT_EQ(seg_nomeindex(QStringLiteral("pizzarias")), 2);   // exact text only
    // An unknown display name gives the gsComercio identifier.
    EXPECT_EQ(seg_nomeident(QStringLiteral("NADA")), QStringLiteral("gsComercio"));
    // Stored identifier names: letter case ignored; empty or unknown names give gsCasaNoturna.
    EXPECT_EQ(SegmentoFromName(QStringLiteral("GSPIZZARIA")), gsPizzaria);
    EXPECT_EQ(SegmentoFromName(QString()), gsCasaNoturna);
    EXPECT_EQ(SegmentoFromName(QStringLiteral("gsPadaria2")), gsCasaNoturna);
    SetSegmentoAtualNome(QStringLiteral("gsVidracaria"));
    EXPECT_EQ(SegmentoAtual(), gsVidracaria);
}

TEST_F(SegmentoTest, EachTestHoldsInItsSegments)
{
    // The expected set of segments for each test; the loop below checks every segment against
    // every row.
    const std::set<TGestaoSegmento> alimentacao = {gsCasaNoturna, gsConfeitaria, gsLanchonete, gsPadaria, gsPizzaria};
    std::set<TGestaoSegmento> balanca = alimentacao;
    balanca.insert(gsComercio);
    const auto vendas = allBut({gsCobrancas, gsFretamento, gsFrota, gsImobiliaria, gsMensalidades, gsPonto});
    const auto nfe = allBut({gsCobrancas, gsFrota, gsImobiliaria, gsMensalidades, gsPonto});
    const auto estoque = allBut({gsCobrancas, gsImobiliaria, gsMensalidades, gsPonto});
    const std::set<TGestaoSegmento> contratos = {gsCobrancas, gsFretamento, gsImobiliaria, gsLojaInformatica, gsMensalidades,
                                                 gsOficina, gsServicos};
    const std::set<TGestaoSegmento> nfse = {gsImobiliaria, gsLojaInformatica, gsOficina, gsServicos};
    const auto semPonto = allBut({gsPonto});
    // Any fiscal document: the NF-e segments and the NFS-e one that has no NF-e.
    auto fiscal = nfe;
    // nfe leaves out gsCobrancas, gsFrota, gsImobiliaria, gsMensalidades and gsPonto; adding
    // gsImobiliaria back leaves fiscal without the other four.
    fiscal.insert(gsImobiliaria);
    const auto todos = allBut({});
    struct Row {
        const char* name;
        SegTest test;
        std::set<TGestaoSegmento> in;
    };
    const std::vector<Row> rows = {
        {"alimentacao", seg_alimentacao, alimentacao}, {"balanca", seg_balanca, balanca},
        {"vendas", seg_vendas, vendas}, {"cfe", seg_cfe, vendas}, {"mdfe", seg_mdfe, vendas},
        {"sintegra", seg_sintegra, vendas}, {"sped", seg_sped, vendas},
        {"comissao", seg_comissao, nfe}, {"nfe", seg_nfe, nfe},
        {"estoque", seg_estoque, estoque}, {"pessoainterna", seg_pessoainterna, estoque},
        {"formaimpressao", seg_formaimpressao, estoque}, {"credito", seg_credito, estoque},
        {"contratos", seg_contratos, contratos}, {"nfse", seg_nfse, nfse},
        {"boleto", seg_boleto, semPonto}, {"pessoas", seg_pessoas, semPonto}, {"financeiro", seg_financeiro, semPonto},
        {"formapaga", seg_formapaga, semPonto}, {"estatisticas", seg_estatisticas, semPonto},
        {"etiquetas", seg_etiquetas, semPonto}, {"salario", seg_salario, semPonto}, {"gaveta", seg_gaveta, semPonto},
        {"hardware", seg_hardware, semPonto}, {"todos", seg_todos, todos},
        {"cobrancas", seg_cobrancas, {gsCobrancas}}, {"festa", seg_festa, {gsConfeitaria}},
        {"cte", seg_cte, {gsFretamento}}, {"fretamento", seg_fretamento, {gsFretamento}},
        {"frota", seg_frota, {gsFretamento, gsFrota}}, {"imobiliaria", seg_imobiliaria, {gsImobiliaria}},
        {"locacao", seg_locacao, {gsLocacao}}, {"mensalidades", seg_mensalidades, {gsMensalidades}},
        {"oficina", seg_oficina, {gsOficina}}, {"pizzaria", seg_pizzaria, {gsPizzaria}}, {"ponto", seg_ponto, {gsPonto}},
        {"vidracaria", seg_vidracaria, {gsVidracaria}},
        {"ordemservico", seg_ordemservico, {gsLojaInformatica, gsOficina, gsServicos}},
        {"repasse", seg_repasse, {gsCobrancas, gsImobiliaria}},
        {"fiscal", seg_fiscal, fiscal}, {"dfe", seg_dfe, fiscal}, {"ibpt", seg_ibpt, fiscal},
    };
    // 42 rows times 18 segments: 756 checks, each true exactly when the segment is in the row's
    // set.
    for (int s = 0; s < 18; ++s) {
        SetSegmentoAtual(TGestaoSegmento(s));
        for (const Row& r : rows)
            EXPECT_EQ(r.test(), r.in.count(TGestaoSegmento(s)) == 1) << r.name << " in " << seg_nome(s).toStdString();
    }
}

TEST_F(SegmentoTest, SpecialSegments)
{
    SetSegmentoAtual(gsPonto);
    // In gsPonto every service test listed here answers false.
    for (SegTest t : {seg_boleto, seg_pessoas, seg_financeiro, seg_formapaga, seg_estatisticas, seg_etiquetas, seg_salario, seg_gaveta})
        EXPECT_FALSE(t());
    EXPECT_TRUE(seg_ponto());
    // Among 0 to 127, only 81, 82, 83, 84 and 97 hold in gsPonto.
    for (int n = 0; n < 128; ++n) EXPECT_EQ(seg_letra(n), n == 81 || n == 82 || n == 83 || n == 84 || n == 97) << n;

    SetSegmentoAtual(gsFretamento);
    // gsFretamento has the transport and document tests, but not the sales ones.
    for (SegTest t : {seg_cte, seg_fretamento, seg_frota, seg_contratos, seg_comissao, seg_nfe, seg_estoque}) EXPECT_TRUE(t());
    for (SegTest t : {seg_vendas, seg_cfe, seg_mdfe}) EXPECT_FALSE(t());

    SetSegmentoAtual(gsComercio);
    EXPECT_TRUE(seg_balanca());
    EXPECT_FALSE(seg_alimentacao());

    SetSegmentoAtual(gsOficina);
    // The equipment word depends on the segment.
    EXPECT_EQ(seg_equipamento(), QStringLiteral("veículo"));
    SetSegmentoAtual(gsServicos);
    EXPECT_EQ(seg_equipamento(), QStringLiteral("equipamento"));
}

TEST_F(SegmentoTest, ModuleNumbersFollowTheirTests)
{
    // Each number holds in its first segment and not in its second.
    struct { int n; TGestaoSegmento yes, no; } cases[] = {
        {75, gsComercio, gsPonto}, {76, gsComercio, gsPonto}, {77, gsServicos, gsMensalidades},
        {78, gsPadaria, gsFrota}, {79, gsPadaria, gsFrota}, {80, gsComercio, gsPonto}, {85, gsImobiliaria, gsComercio},
        {90, gsImobiliaria, gsComercio}, {87, gsOficina, gsComercio}, {88, gsMensalidades, gsComercio},
        {89, gsMensalidades, gsComercio}, {91, gsFretamento, gsFrota}, {92, gsFretamento, gsFrota},
        {93, gsLocacao, gsComercio}, {94, gsFrota, gsComercio}, {96, gsFretamento, gsComercio},
        {98, gsConfeitaria, gsComercio},
    };
    for (const auto& c : cases) {
        SetSegmentoAtual(c.yes);
        EXPECT_TRUE(seg_letra(c.n)) << c.n;
        SetSegmentoAtual(c.no);
        EXPECT_FALSE(seg_letra(c.n)) << c.n;
    }
    // Whatever the segment, 86 and 95 never hold and 81 always does.
    for (int s = 0; s < 18; ++s) {
        SetSegmentoAtual(TGestaoSegmento(s));
        EXPECT_FALSE(seg_letra(86));
        EXPECT_FALSE(seg_letra(95));
        EXPECT_TRUE(seg_letra(81));
    }
}

TEST_F(SegmentoTest, NewDatabaseSegmentPrompt)
{
    // The prompt's answer is the display name in "ctinput"; seg_selecionar returns its identifier.
    dialogs_->Queue(QVariantMap{{QStringLiteral("ctinput"), QStringLiteral("PIZZARIAS")}});
    EXPECT_EQ(seg_selecionar(), QStringLiteral("gsPizzaria"));
    const TDialogRequest r = dialogs_->Requests().last();
    EXPECT_EQ(r.caption, QStringLiteral("Criar Nova Empresa"));
    EXPECT_EQ(r.text, QStringLiteral("Selecione o Segmento:"));
    // The list shown holds all 18 names, sorted by text.
    const QStringList shown = seg_nomesordenados();
    ASSERT_EQ(shown.size(), 18);
    EXPECT_EQ(shown.first(), QStringLiteral("ADEGAS E DISTRIBUIDORAS"));
    EXPECT_EQ(shown.last(), QStringLiteral("VIDRAÇARIAS"));
    dialogs_->QueueCancel();
    // A cancelled prompt gives an empty identifier.
    EXPECT_EQ(seg_selecionar(), QString());
}

TEST_F(SegmentoTest, ProductModuleBySegment)
{
    auto m = module(QStringLiteral("<FORM><ID>PRODUTO</ID><FIELDLIST>") +
                    fields({"PRO_NOME", "PRO_RECEITA", "PRO_FIS_NCM", "PRO_FIS_NVE8", "PRO_REG_BALANCA", "PRO_REG_CALCULO"}) +
                    QStringLiteral("</FIELDLIST><ACTIONLIST>") + items({"ARECEITA", "AKIT", "ABALANCA", "AOUTRA"}) +
                    QStringLiteral("</ACTIONLIST><REPORTLIST>") + items({"RELRECEITA"}) + QStringLiteral("</REPORTLIST><SEARCHLIST>") +
                    items({"SNCM"}) + QStringLiteral("</SEARCHLIST><SUBDETAILLIST>") + items({"GTIN"}) +
                    QStringLiteral("</SUBDETAILLIST></FORM>"));
    // An edit window built before the change is finished so that it is built again.
    struct W : TCaseWindow {
        // A stub window that answers mrOk without showing anything, attached to the module's input
        // before the switches are applied.
        TCaseModalResult ShowModal() override { return mrOk; }
    };
    m->Input = std::make_unique<TCaseFormInput>();
    m->Input->Module = m.get();
    m->Input->Window = std::make_unique<W>();

    SetSegmentoAtual(gsLanchonete);
    seg_applycase(m.get());
    EXPECT_TRUE(m->Enabled);
    for (const char* f : {"PRO_NOME", "PRO_RECEITA", "PRO_FIS_NCM", "PRO_FIS_NVE8", "PRO_REG_BALANCA"}) EXPECT_TRUE(fieldActive(m.get(), f)) << f;
    EXPECT_FALSE(fieldActive(m.get(), "PRO_REG_CALCULO"));
    // Applying the switches discards the edit window, so it is built again with the new field
    // states.
    EXPECT_FALSE(m->Input->Window);
    EXPECT_TRUE(actionActive(m.get(), "ARECEITA"));
    EXPECT_TRUE(m->Reports[0]->Active);

    SetSegmentoAtual(gsVidracaria);
    seg_applycase(m.get());
    EXPECT_FALSE(fieldActive(m.get(), "PRO_RECEITA"));
    EXPECT_FALSE(actionActive(m.get(), "ARECEITA"));
    EXPECT_FALSE(actionActive(m.get(), "ABALANCA"));
    EXPECT_TRUE(actionActive(m.get(), "AKIT"));
    // Only IDs in the segment's table are switched; AOUTRA is not, so it keeps its active state.
    EXPECT_TRUE(actionActive(m.get(), "AOUTRA"));   // not in the table: untouched
    EXPECT_TRUE(fieldActive(m.get(), "PRO_REG_CALCULO"));
    EXPECT_FALSE(m->Reports[0]->Active);
    EXPECT_TRUE(m->Searches[0]->Active);
    EXPECT_TRUE(m->Subdetails[0]->Active);

    SetSegmentoAtual(gsMensalidades);
    seg_applycase(m.get());
    // gsMensalidades disables the whole module and switches off the NCM field, the search and the
    // subdetail.
    EXPECT_FALSE(m->Enabled);
    EXPECT_FALSE(fieldActive(m.get(), "PRO_FIS_NCM"));
    EXPECT_FALSE(m->Searches[0]->Active);
    EXPECT_FALSE(m->Subdetails[0]->Active);
    // A re-login into another segment enables it again.
    SetSegmentoAtual(gsPadaria);
    seg_applycase(m.get());
    EXPECT_TRUE(m->Enabled);
    EXPECT_TRUE(fieldActive(m.get(), "PRO_FIS_NCM"));
}

TEST_F(SegmentoTest, VehicleContractSaleAndUnknownModules)
{
    auto frota = module(QStringLiteral("<FORM><ID>FROTA</ID><FIELDLIST>") + fields({"FRO_KMATUAL", "FRO_TIPOMDFE", "FRO_PROP_RNTRC"}) +
                        QStringLiteral("</FIELDLIST></FORM>"));
    // In gsFrota the odometer field is on and the MDF-e and RNTRC fields are off; gsComercio
    // reverses all three.
    SetSegmentoAtual(gsFrota);
    seg_applycase(frota.get());
    EXPECT_TRUE(frota->Enabled);
    EXPECT_TRUE(fieldActive(frota.get(), "FRO_KMATUAL"));
    EXPECT_FALSE(fieldActive(frota.get(), "FRO_TIPOMDFE"));
    EXPECT_FALSE(fieldActive(frota.get(), "FRO_PROP_RNTRC"));
    SetSegmentoAtual(gsComercio);
    seg_applycase(frota.get());
    EXPECT_TRUE(frota->Enabled);
    EXPECT_FALSE(fieldActive(frota.get(), "FRO_KMATUAL"));
    EXPECT_TRUE(fieldActive(frota.get(), "FRO_TIPOMDFE"));
    EXPECT_TRUE(fieldActive(frota.get(), "FRO_PROP_RNTRC"));

    auto contrato = module(QStringLiteral("<FORM><ID>CONTRATO</ID><FIELDLIST>") + fields({"PES_UUID1", "CLIENTE1", "PES_UUID2", "CLIENTE2"}) +
                           QStringLiteral("</FIELDLIST></FORM>"));
    // gsCobrancas renames the two people and makes the second one required; gsImobiliaria restores
    // the caption and options.
    SetSegmentoAtual(gsCobrancas);
    seg_applycase(contrato.get());
    EXPECT_EQ(contrato->FieldByName(QStringLiteral("CLIENTE2"))->DISPLAYNAME, QStringLiteral("Credor"));
    EXPECT_EQ(contrato->FieldByName(QStringLiteral("PES_UUID1"))->DISPLAYNAME, QStringLiteral("Devedor"));
    EXPECT_TRUE(contrato->FieldByName(QStringLiteral("PES_UUID2"))->OPTIONS == (TCaseFieldOptions{cfoShowInInput, cfoRequired}));
    SetSegmentoAtual(gsImobiliaria);
    seg_applycase(contrato.get());
    EXPECT_EQ(contrato->FieldByName(QStringLiteral("PES_UUID2"))->DISPLAYNAME, QStringLiteral("Cliente 2"));
    EXPECT_TRUE(contrato->FieldByName(QStringLiteral("PES_UUID2"))->OPTIONS == (TCaseFieldOptions{cfoShowInInput}));
    SetSegmentoAtual(gsComercio);
    seg_applycase(contrato.get());
    // gsComercio disables the module and leaves the captions as they were last set.
    EXPECT_FALSE(contrato->Enabled);
    EXPECT_EQ(contrato->FieldByName(QStringLiteral("PES_UUID2"))->DISPLAYNAME, QStringLiteral("Cliente 2"));   // kept

    auto venda = module(QStringLiteral("<FORM><ID>VENDA</ID><ACTIONLIST>") + items({"ASITEVENDA", "AOPTYWAY"}) +
                        QStringLiteral("</ACTIONLIST></FORM>"));
    SetSegmentoAtual(gsVidracaria);
    seg_applycase(venda.get());
    EXPECT_FALSE(actionActive(venda.get(), "ASITEVENDA"));
    EXPECT_TRUE(actionActive(venda.get(), "AOPTYWAY"));
    // An empty Configura/dev.ini is enough to turn ASITEVENDA back on in gsVidracaria; AOPTYWAY is
    // never switched.
    writeFile(QStringLiteral("Configura/dev.ini"), QByteArray());
    seg_applycase(venda.get());
    EXPECT_TRUE(actionActive(venda.get(), "ASITEVENDA"));

    auto imagem = module(QStringLiteral("<FORM><ID>VENDAIMAGEM</ID></FORM>"));
    // VENDAIMAGEM is enabled only in gsVidracaria.
    for (int s = 0; s < 18; ++s) {
        SetSegmentoAtual(TGestaoSegmento(s));
        seg_applycase(imagem.get());
        EXPECT_EQ(imagem->Enabled, s == int(gsVidracaria)) << s;
    }

    auto outro = module(QStringLiteral("<FORM><ID>QUALQUER</ID></FORM>"));
    // A module without a table entry keeps its flags, so an Enabled of false stays false.
    outro->Enabled = false;
    seg_applycase(outro.get());
    EXPECT_FALSE(outro->Enabled);   // no entry: flags kept
}
