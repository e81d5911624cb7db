// What each business segment switches in the record modules, kept as data keyed by module ID:
// which modules are enabled by which segment test, and which of their fields, actions, reports,
// searches and sub-details are active. A module ID that no live module has simply never matches;
// an item ID a module does not have is ignored.
#include "uniSegmentos.h"

#include "libCase.h"
#include "libtrace.h"

#include <vector>

namespace {
using SegTest = bool (*)();

// The item list a switch addresses; applyItem maps each kind to its seg_*active function.
enum class ItemKind { Field, Action, Report, Search, Subdetail };

// One rule of the module table: each module whose ID is listed gets Enabled set to the answer of
// test, true or false.
struct ModuleEnable {
    SegTest test;
    std::vector<const char*> modules;
};

// One rule of the item table: for the module with this ID, each listed item of this kind is set
// active when test holds and inactive when it does not, so one rule both shows and hides.
struct ItemSwitch {
    const char* module;
    ItemKind kind;
    SegTest test;
    std::vector<const char*> items;
};

// A table entry takes one plain function pointer, so each combined test here joins other tests
// under a single function.
bool frotaOuMdfe() { return seg_frota() || seg_mdfe(); }
// seg_vendas's mask 0x3771D has bit 17 (gsVidracaria) set, so this holds exactly when gsVidracaria
// is current.
bool vendasEVidracaria() { return seg_vendas() && seg_vidracaria(); }
// Shows FRO_KMATUAL only where the seg_mdfe fields of FROTA are hidden.
bool naoMdfe() { return !seg_mdfe(); }
bool fretamentoOuMdfe() { return seg_fretamento() || seg_mdfe(); }
bool nfeOuCte() { return seg_nfe() || seg_cte(); }
bool vidracariaOuAlimentacao() { return seg_vidracaria() || seg_alimentacao(); }

const std::vector<ModuleEnable>& moduleTable()
{
    // Built once on the first call as a function-local static and never changed afterwards. FROTA
    // itself follows frotaOuMdfe while its cost, expense and similar modules follow seg_frota
    // alone; the last entry lists modules enabled in every segment, since seg_todos always answers
    // true.
    static const std::vector<ModuleEnable> t = {
        {seg_ponto, {"BANCOHORA", "FALTADIA", "FERIADO", "HORARIO", "PONTO", "TURNO"}},
        {seg_boleto, {"BOLETO", "BOLETOCONTA"}},
        {seg_financeiro, {"CAIXA", "PDV", "PDVCANCELA", "PDVGAVETA", "PDVLOG", "PDVTOTAL"}},
        {seg_vendas, {"COMANDABLOQUEIO", "PESSOAPONTO", "PRODUTOGTIN", "PRODUTOKIT", "PRODUTOLOTE", "PRODUTOPROMO",
                      "VW_VENDA_CLIENTE", "VENDA", "VW_VENDA_ENTREGA", "VENDAFORMA", "VENDAITEM", "VER"}},
        {seg_cfe, {"CFE", "CFEDET"}},
        {seg_contratos, {"CONTRATO", "CONTRATOCOBRANCA", "CONTRATOIRRF", "CONTRATOPARCELA"}},
        {seg_cte, {"CTE", "CTECARTA", "CTECARTAITEM", "CTEDOC", "CTEDUP", "CTEINUTILIZA", "CTESEG", "CTETABELA"}},
        {seg_ordemservico, {"EMPRESTIMO", "ORDEMSERVICO", "ORDEMSERVICOCUSTO", "ORDEMSERVICOFORMA", "ORDEMSERVICOITEM",
                            "ORDEMSERVICOSTATUS", "PESSOAEQUIPAMENTO", "VW_PESSOAEQUIPAMENTO_HISTORICO", "RMA"}},
        {seg_etiquetas, {"ETIQUETA", "ETIQUETALAYOUT"}},
        {seg_festa, {"FESTA"}},
        {seg_fiscal, {"FISCALNUMERO"}},
        {seg_formapaga, {"FORMAPAGA", "PESSOASALDO"}},
        {seg_fretamento, {"FRETAMENTO", "FRETAMENTODESPESA", "FRETAMENTOITEM", "FRETAMENTOFORMA", "FRETAMENTOPASSAGEIRO",
                          "FRETAMENTOROTA", "LINHA", "LINHAGERA", "LINHAPASSAGEIRO"}},
        {seg_frota, {"FROTACUSTO", "FROTADESPESA", "FROTADESPESAITEM", "FROTAKM", "FROTAPNEU", "FROTASAIDA", "FROTASERVICO"}},
        {frotaOuMdfe, {"FROTA"}},
        {seg_ibpt, {"IBPT"}},
        {seg_imobiliaria, {"IMOVEL", "IMOVELFOTO", "IMOVELPROPRIETARIO", "PESSOAPREFERENCIA", "VISITA"}},
        {seg_locacao, {"LOCA", "LOCAFORMA", "LOCAITEM", "LOCATABELA"}},
        {seg_dfe, {"LOGDFE", "XMLHISTORICO"}},
        {seg_mdfe, {"MDFE", "MDFECARREGA", "MDFEDOC", "MDFEDOCNFE", "MDFEDOCNFEPERI", "MDFEDOCNFETRANSP",
                    "MDFEDOCNFETRANSPCARGA", "MDFEINFCIOT", "MDFEINFCONTRATANTE", "MDFEINFPAG", "MDFEINFPAGCOMP",
                    "MDFEINFPAGINFPRAZO", "MDFEREBOQUE", "MDFESEG", "MDFEVALEPED"}},
        {seg_nfe, {"NFE", "NFECARTA", "NFEDET", "NFEDETARMA", "NFEDETDI", "NFEDETDIADI", "NFEDETEXPORT", "NFEDETRASTRO",
                   "NFEDUP", "NFEINUTILIZA", "NFEMANIFESTO", "NFEPAG", "NFEREBOQUE", "NFEREF", "NFEVOL"}},
        {seg_nfse, {"NFSE", "NFSEDEDUCAO", "NFSEITEMSERVICO", "NFSEPARCELA", "NFSETABELA"}},
        {seg_pessoas, {"PESSOA", "PESSOAMENSAGEM"}},
        {seg_estoque, {"PRODUTO", "PRODUTOACERTO", "PRODUTOCOMPRA", "VW_PRODUTO_COMPRAENTREGA", "VW_PRODUTO_COMPRAHISTORICO",
                       "PRODUTOCOMPRAITEM", "PRODUTOEMPRESA", "VW_PRODUTO_HISTORICO", "VW_PRODUTO_SERIAL"}},
        {seg_alimentacao, {"CONSULTAPRODUTOCONSUMO", "PRODUTOMATERIAPRIMA", "PRODUTOPRODPROGRAMADA", "VW_PRODUTO_PRODUZDIA",
                           "PRODUTOPRODUZIDO"}},
        {vendasEVidracaria, {"VENDAIMAGEM"}},
        {seg_todos, {"AJUSTE", "DOCEMITIDO", "EMPRESA", "FUNCIONARIO", "FUNCIONARIOCAIXA", "LIGA", "LOGDB", "LOGSIS", "USUARIO"}},
    };
    return t;
}

using enum ItemKind;

// Several rules may name the same module, and each is applied in list order with its own test.
// Example with gsFrota current: seg_mdfe's mask 0x3771D has bit 6 clear and seg_fretamento does
// not hold, so for FROTA the seg_fretamento, seg_mdfe and fretamentoOuMdfe fields become inactive,
// FRO_KMATUAL (naoMdfe) becomes active, and the ACUSTO to AKM actions become active through
// seg_frota.
const std::vector<ItemSwitch>& itemTable()
{
    // The VENDA rule with SegmentoDevMode ties the three site actions to dev.ini, not to the
    // segment; the same VEI_ fields are switched separately in VW_VENDA_ENTREGA and in VENDAITEM.
    static const std::vector<ItemSwitch> t = {
        {"CAIXA", Action, seg_formapaga, {"AFORMA"}},
        {"CAIXA", Action, seg_boleto, {"ABOLETO"}},
        {"CONTRATO", Field, seg_repasse, {"PES_UUID2", "CLIENTE2", "CTR_JUROSCLIENTE", "CTR_TAXATIPO", "CTR_TAXAINCLUI",
                                         "CTR_TAXAPERCENTUAL"}},
        {"CONTRATO", Field, seg_imobiliaria, {"PES_UUID_FIADOR1", "FIADOR1", "PES_UUID_FIADOR2", "FIADOR2", "IMO_UUID",
                                             "IMO_REFERENCIA", "CTR_TIPO"}},
        {"CONTRATOCOBRANCA", Field, seg_repasse, {"CTC_VALOREMPRESA"}},
        {"CONTRATOCOBRANCA", Field, seg_imobiliaria, {"CTC_DIMOB"}},
        {"CONTRATOPARCELA", Field, seg_repasse, {"CTP_REPASSE", "CTP_COBRANCASEMPRESA", "CTP_TAXA", "CTP_TOTALEMPRESA",
                                                "CTP_TAXAPERCENTUAL", "CTP_TAXAVALOR"}},
        {"CONTRATOPARCELA", Field, seg_imobiliaria, {"CTP_ISENTAREINDIMENTO", "CTP_DIMOB", "CTP_DIMOBVALOR",
                                                    "CTP_DIMOBVALORIMOB", "CTP_DIMOBVALORIMPOSTO"}},
        {"CONTRATOPARCELA", Action, seg_repasse, {"AREPASSAR"}},
        {"CONTRATOPARCELA", Report, seg_repasse, {"RECIBOREPASSE", "RECIBODIRETO"}},
        {"FORMAPAGA", Field, seg_formaimpressao, {"FOR_IMPRESSAO1", "FOR_IMPRESSAO2"}},
        {"FORMAPAGA", Field, seg_vendas, {"FOR_TIPOPAGANFE", "FOR_TIPOPAGASAT"}},
        {"FROTA", Field, seg_fretamento, {"FRO_TIPOVEICULO", "FRO_ANO", "FRO_LOTACAO", "FRO_PERMITEAGENDA", "FRO_ACESSORIOS",
                                         "FRO_PROP_TAF", "FRO_PROP_NROREGESTADUAL"}},
        {"FROTA", Field, naoMdfe, {"FRO_KMATUAL"}},
        {"FROTA", Field, seg_mdfe, {"FRO_TIPOMDFE", "FRO_TARA", "FRO_CAPKG", "FRO_CAPM3", "FRO_TPROD", "FRO_TPCAR"}},
        {"FROTA", Field, fretamentoOuMdfe, {"FRO_PROP_CPFCNPJ", "FRO_PROP_RNTRC", "FRO_PROP_XNOME", "FRO_PROP_IE",
                                           "FRO_PROP_UF", "FRO_PROP_TPPROP"}},
        {"FROTA", Action, seg_frota, {"ACUSTO", "ADESPESA", "APNEU", "ASAIDA", "ASERVICO", "AKM"}},
        {"FUNCIONARIO", Field, seg_ponto, {"FUN_SALARIOEXTRA", "FUN_VALORHORA", "FUN_VALORHORAEXTRA", "FUN_PAGAMENTO",
                                          "FUN_CALCULOHORAS", "FUN_TOLERAFALTA", "FUN_TOLERAEXTRA", "FUN_BLOQUEIO",
                                          "FUN_BLOQUEIAFALTA", "FUN_BLOQUEIAEXTRA"}},
        {"FUNCIONARIO", Field, seg_imobiliaria, {"FUN_CRECI"}},
        {"FUNCIONARIO", Field, seg_fretamento, {"FUN_TIPO", "FUN_COMISSIONARLINHAS", "FUN_COMISSAOLINHA"}},
        {"FUNCIONARIO", Field, seg_comissao, {"FUN_COMISSIONAR", "FUN_COMISSAO"}},
        {"FUNCIONARIO", Subdetail, seg_ponto, {"HORARIO"}},
        {"FUNCIONARIO", Action, seg_ponto, {"ATURNO", "ATURNOIMPORTA"}},
        {"FUNCIONARIO", Action, seg_salario, {"ASALARIO"}},
        {"FUNCIONARIOCAIXA", Field, seg_comissao, {"FUC_FINANCEIRO"}},
        {"LIGA", Field, seg_imobiliaria, {"IMO_UUID", "IMO_DESCRICAO"}},
        {"PESSOA", Field, seg_fiscal, {"PES_DOCIM", "PES_DOCSUFRAMA"}},
        {"PESSOA", Field, nfeOuCte, {"PES_CONTRIBUINTE", "PES_CONSUMIDOR"}},
        {"PESSOA", Action, seg_imobiliaria, {"AVISITA", "APREFERENCIA"}},
        {"PESSOA", Report, seg_imobiliaria, {"RELRENDIMENTO", "RELRENDIMENTODET"}},
        {"PESSOA", Field, seg_cobrancas, {"PES_SUBTIPO"}},
        {"PESSOA", Report, seg_contratos, {"RELEXTRATOCONTRATO", "RELEXTRATOCATEGORIA"}},
        {"PESSOA", Action, seg_formapaga, {"ASALDO"}},
        {"PESSOA", Field, seg_vendas, {"PES_CARTAONUMERO", "PES_CARTAOVALIDADE", "PES_TABELA", "PES_PONTOS"}},
        {"PESSOA", Field, seg_credito, {"PES_LIMITE", "PES_COMPRAS"}},
        {"PESSOA", Action, seg_vendas, {"APONTOS"}},
        {"PESSOA", Search, seg_vendas, {"SCREDOR", "SCONSUMIDOR", "SDEVEDOR"}},
        {"PESSOA", Action, seg_ordemservico, {"AEQUIPAMENTO"}},
        {"PDV", Action, seg_vendas, {"AVENDAS", "AORCAMENTOS", "ACOMANDAS", "ACOMANDASCAN", "ACOMANDASITENSCAN"}},
        {"PDV", Action, seg_contratos, {"ACONTRATOS"}},
        {"PDV", Action, seg_frota, {"AFROTADESPESA", "AFROTASAIDA", "AFROTAPNEU"}},
        {"PDV", Report, seg_vendas, {"RELPRODUTOS"}},
        {"PRODUTO", Field, seg_alimentacao, {"PRO_VALIDADEDIAS", "PRO_RECEITA", "PRO_MODOPREPARO", "PRO_EST_PESOUNITARIO"}},
        {"PRODUTO", Field, seg_balanca, {"PRO_REG_BALANCA"}},
        {"PRODUTO", Field, seg_vidracaria, {"PRO_REG_CALCULO"}},
        {"PRODUTO", Field, seg_vendas, {
            "PRO_FABRICANTE", "PRO_SETOR", "PRO_TIPO", "PRO_GARANTIA", "PRO_TOQUECATEG", "PRO_TOQUENOME1",
            "PRO_TOQUENOME2", "PRO_VAL_MARKUPPERCENTUAL", "PRO_VAL_MARKUPVALOR", "PRO_VAL_VENDA1", "PRO_VAL_LUCRO1",
            "PRO_VAL_VENDA2", "PRO_VAL_LUCRO2", "PRO_VAL_VENDA3", "PRO_VAL_LUCRO3", "PRO_VAL_VENDA4", "PRO_VAL_LUCRO4",
            "PRO_VAL_VENDA5", "PRO_VAL_LUCRO5", "PRO_VAL_COMISSAOVALOR", "PRO_VAL_COMISSAOPERCENT",
            "PRO_VAL_CUSTOBRUTOPERCENT", "PRO_VAL_CUSTOLUCROPERCENT", "PRO_VAL_CUSTOCUSTOPERCENT",
            "PRO_REG_PONTOSVENDA", "PRO_REG_PONTOSTROCA", "PRO_REG_VENDAMINIMA", "PRO_REG_VENDAMAXIMA",
            "PRO_REG_VENDAUNIDADES", "PRO_REG_VENDAFRACIONA", "PRO_FIS_NCM", "PRO_FIS_EXTIPI", "PRO_FIS_CEST",
            "PRO_FIS_CFOPNFEINT", "PRO_FIS_CFOPNFEEST", "PRO_FIS_CFOPNFCE", "PRO_FIS_INDESCALA", "PRO_FIS_CNPJFAB",
            "PRO_FIS_CBENEF", "PRO_FIS_NVE1", "PRO_FIS_NVE2", "PRO_FIS_NVE3", "PRO_FIS_NVE4", "PRO_FIS_NVE5",
            "PRO_FIS_NVE6", "PRO_FIS_NVE7", "PRO_FIS_NVE8", "PRO_FIS_INFOADICIONAL", "PRO_FIS_ICMSCST",
            "PRO_FIS_ICMSCSOSN", "PRO_FIS_ICMSORIG", "PRO_FIS_ICMSMODBC", "PRO_FIS_ICMSMODBCST", "PRO_FIS_ICMSPICMS",
            "PRO_FIS_ICMSREDBC", "PRO_FIS_ICMSPMVAST", "PRO_FIS_ICMSPREDBCST", "PRO_FIS_ICMSPICMSST",
            "PRO_FIS_ICMSVICMSSUBSTITUTO", "PRO_FIS_ICMSVBCSTRET", "PRO_FIS_ICMSVICMSSTRET", "PRO_FIS_ICMSPCREDSN",
            "PRO_FIS_ICMSPFCP", "PRO_FIS_ICMSPFCPST", "PRO_FIS_ICMSPFCPSTRET", "PRO_FIS_ICMSPST",
            "PRO_FIS_ICMSPREDBCEFET", "PRO_FIS_ICMSPICMSEFET", "PRO_FIS_ICMSPDIF", "PRO_FIS_ICMSUFDESTPFCPUFDEST",
            "PRO_FIS_ICMSUFDESTPICMSUFDEST", "PRO_FIS_ICMSUFDESTPICMSINTER", "PRO_FIS_ICMSUFDESTPICMSINTERPAR",
            "PRO_FIS_IPISITUACAO", "PRO_FIS_IPICENQ", "PRO_FIS_IPIPIPI", "PRO_FIS_PISSITUACAO", "PRO_FIS_PISPPIS",
            "PRO_FIS_PISPPISST", "PRO_FIS_COFINSSITUACAO", "PRO_FIS_COFINSPCOFINS", "PRO_FIS_COFINSPCOFINSST",
            "PRO_FIS_ISSVALIQ", "PRO_FIS_ISSCLISTSERV", "PRO_FIS_ISSINDISS", "PRO_FIS_ISSNPROCESSO",
            "PRO_FIS_ISSCSERVICO", "PRO_FIS_ISSINDINCENTIVO", "PRO_FIS_COMBCPRODANP", "PRO_FIS_COMBCODIF",
            "PRO_FIS_COMBDESCANP", "PRO_FIS_COMBQTEMP", "PRO_FIS_COMBVALIQPROD", "PRO_FIS_COMBPGLP", "PRO_FIS_COMBPGNN",
            "PRO_FIS_COMBPGNI", "PRO_FIS_COMBVPART"}},
        {"PRODUTO", Action, seg_alimentacao, {"ACOMPOSICAO", "APRODUZIR", "ARECEITA", "APRODUZDIA", "APRODUZPROG"}},
        {"PRODUTO", Action, seg_vendas, {"ALOTE", "AKIT", "APROMO", "APRECOS", "AVALIDANCM", "ACONSESTOQUE", "ACONSAPURA",
                                        "ACONSMESQTDE", "ACONSMESVALOR", "ACONSSEMVENDAS", "ACONSVENDASMES"}},
        {"PRODUTO", Action, seg_ibpt, {"AIBPT"}},
        {"PRODUTO", Action, seg_balanca, {"ABALANCA"}},
        {"PRODUTO", Report, seg_vendas, {"RELETIQ", "RELVALOR"}},
        {"PRODUTO", Report, seg_alimentacao, {"RELRECEITA", "RELRECEITA10"}},
        {"PRODUTO", Search, seg_alimentacao, {"SFABRICADOS"}},
        {"PRODUTO", Search, seg_vendas, {"SNCM", "SPRECOBAIXO"}},
        {"PRODUTO", Subdetail, seg_vendas, {"GTIN"}},
        {"PRODUTOCOMPRA", Report, seg_vendas, {"RELQTIQUETA1", "RELQTIQUETAM"}},
        {"PRODUTOCOMPRAITEM", Field, seg_vendas, {"PCI_FIS_ICMSVICMSSUBSTITUTO", "PCI_FIS_ICMSVBCSTRET",
                                                 "PCI_FIS_ICMSVICMSSTRET"}},
        {"VENDA", Action, seg_vidracaria, {"AOPTYWAY"}},
        {"VENDA", Subdetail, seg_vidracaria, {"IMAGEM"}},
        {"VENDA", Report, vidracariaOuAlimentacao, {"RELETIQUETA"}},
        {"VENDA", Report, seg_alimentacao, {"RELORDEMPROD", "RELCOZINHA"}},
        {"VENDA", Action, SegmentoDevMode, {"ASITEVENDA", "ASITEPROMO", "ASITELOG"}},
        {"VW_VENDA_ENTREGA", Field, seg_alimentacao, {"VEN_DATAPRODUZ"}},
        {"VW_VENDA_ENTREGA", Field, seg_vidracaria, {"VEI_ALTURA", "VEI_LARGURA", "VEI_PECAS"}},
        {"VENDAITEM", Field, seg_vidracaria, {"VEI_ALTURA", "VEI_LARGURA", "VEI_PECAS"}},
    };
    return t;
}

// Each item goes through the public switch, so an ID the module lacks is ignored there, and any
// window finishing happens once for each item that changed.
void applyItem(TCaseForm* module, ItemKind kind, const QString& id, bool value)
{
    switch (kind) {
    case Field: seg_fieldactive(module, id, value); break;
    case Action: seg_actionactive(module, id, value); break;
    case Report: seg_reportactive(module, id, value); break;
    case Search: seg_searchactive(module, id, value); break;
    case Subdetail: seg_subdetailactive(module, id, value); break;
    }
}

// The contract's parties are named by segment; in other segments the captions stay as they are.
void applyContratoCaptions(TCaseForm* module)
{
    // The four IDs are built once per call and shared by the caption and option calls below.
    const QString p1 = QStringLiteral("PES_UUID1"), c1 = QStringLiteral("CLIENTE1");
    const QString p2 = QStringLiteral("PES_UUID2"), c2 = QStringLiteral("CLIENTE2");
    switch (SegmentoAtual()) {
    // Each caption goes both on the UUID field and on its name field; here PES_UUID2 gets the
    // option set {cfoShowInInput}, while the cobranças case below gives it {cfoShowInInput,
    // cfoRequired}.
    case gsImobiliaria:
        seg_fieldcaption(module, p1, QStringLiteral("Cliente 1"));
        seg_fieldcaption(module, c1, QStringLiteral("Cliente 1"));
        seg_fieldcaption(module, p2, QStringLiteral("Cliente 2"));
        seg_fieldcaption(module, c2, QStringLiteral("Cliente 2"));
        seg_fieldoptions(module, p2, TCaseFieldOptions{cfoShowInInput});
        break;
    case gsCobrancas:
        seg_fieldcaption(module, p1, QStringLiteral("Devedor"));
        seg_fieldcaption(module, c1, QStringLiteral("Devedor"));
        seg_fieldcaption(module, p2, QStringLiteral("Credor"));
        seg_fieldcaption(module, c2, QStringLiteral("Credor"));
        seg_fieldoptions(module, p2, TCaseFieldOptions{cfoShowInInput, cfoRequired});
        break;
    // Only the first party's UUID field is renamed; CLIENTE1 and the second party keep their
    // captions.
    case gsMensalidades: seg_fieldcaption(module, p1, QStringLiteral("Cliente")); break;
    default: break;
    }
}
} // namespace

// Example: with gsPonto current, PESSOA gets Enabled false, because seg_pessoas is false only
// there, and its item rules still run, each listed item set from its own test.
void seg_applycase(TCaseForm* module)
{
    guardedNoDepth([&] {
        if (!module) return;
        const QString id = module->ID;
        // A module without an ID is left untouched before any table is read.
        if (id.isEmpty()) return;
        // The loop does not stop at the first match, so an ID listed under two tests would have
        // its Enabled decided by the later entry.
        for (const ModuleEnable& e : moduleTable())
            for (const char* m : e.modules)
                if (id == QLatin1String(m)) module->Enabled = e.test();
        // Item rules run whether or not the module ended up enabled, and whether or not it matched
        // the module table.
        for (const ItemSwitch& s : itemTable()) {
            if (id != QLatin1String(s.module)) continue;
            // The test is asked once per rule and its answer goes to all of that rule's items.
            const bool value = s.test();
            for (const char* item : s.items) applyItem(module, s.kind, QString::fromLatin1(item), value);
        }
        // Captions are set after the item rules, so fields such as PES_UUID2 are renamed whatever
        // active state the seg_repasse rule just gave them.
        if (id == QLatin1String("CONTRATO")) applyContratoCaptions(module);
    });
}
