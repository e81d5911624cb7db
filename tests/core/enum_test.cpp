// Enumeration helper and the registered enumeration types.
#include "libEnumTypes.h"
#include "libText.h"
#include "testsupport.h"

#include <QSet>
#include <QStringList>

// A type registered outside the core tables, the way other units register their own types.
#define ENUM_TEST_LOCAL_LIST(X) X(etlPrimeiro, "") X(etlSegundo, "SEGUNDO") X(etlTerceiro, "  ")
// Declares and registers TEnumTestLocal from the X-macro list above, each entry pairing an
// identifier with a display text; the empty and all-space texts of the first and third entries are
// the blank cases checked below.
BV_ENUM_DECLARE(TEnumTestLocal, ENUM_TEST_LOCAL_LIST)
BV_ENUM_REGISTER(TEnumTestLocal, ENUM_TEST_LOCAL_LIST, TBVEnumTextKind::Texts)

namespace {

// Adds nothing to MercatorTest, whose dialogs_ records the reports checked in the out-of-range
// test.
class EnumTest : public MercatorTest {};

using Page = TBVEnumHelper<TBVReportPageType>;
// The list functions put this separator between entries, with none after the last one.
const QString CRLF = QStringLiteral("\r\n");

// Literals go through UTF-8 so that accented texts compare as the same characters the registry
// holds.
QString Q(const char* s) { return QString::fromUtf8(s); }

}   // namespace

TEST_F(EnumTest, ReportPageTypeLists)
{
    // Names and display texts both come in declaration order, joined by CRLF.
    EXPECT_EQ(Page::EnumToStringList(), Q("rptInteira\r\nrptMeia\r\nrptPaisagem\r\nrptCupom"));
    EXPECT_EQ(Page::EnumToTranslatedList(), Q("RETRATO\r\nMEIA FOLHA\r\nPAISAGEM\r\nCUPOM"));
    EXPECT_EQ(Page::Count(), 4);
}

TEST_F(EnumTest, StringToEnumAndFindEnum)
{
    // For StringToEnum, a full name matches in any letter case, while blank input, unknown text
    // and names with leading or trailing spaces fall back to the first value, rptInteira.
    const struct {
        const char* name;
        TBVReportPageType expected;
    } cases[] = {
        {"rptCupom", TBVReportPageType::rptCupom},
        {"RPTCUPOM", TBVReportPageType::rptCupom},
        {"rptcupom", TBVReportPageType::rptCupom},
        {"rptPaisagem", TBVReportPageType::rptPaisagem},
        {"", TBVReportPageType::rptInteira},
        {"   ", TBVReportPageType::rptInteira},
        {"\t\r\n", TBVReportPageType::rptInteira},
        {"folha", TBVReportPageType::rptInteira},
        {" rptCupom", TBVReportPageType::rptInteira},   // not trimmed: no name
        {"rptCupom ", TBVReportPageType::rptInteira},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Page::StringToEnum(Q(c.name)), c.expected) << c.name;

    // FindEnum matches names the same way, ignoring case and not trimming, but answers whether a
    // name exists instead of falling back.
    EXPECT_TRUE(Page::FindEnum(Q("RPTMEIA")));
    EXPECT_TRUE(Page::FindEnum(Q("rptmeia")));
    EXPECT_FALSE(Page::FindEnum(Q("rptMeia ")));
    EXPECT_FALSE(Page::FindEnum(Q("")));
    EXPECT_FALSE(Page::FindEnum(Q("rpt")));
}

TEST_F(EnumTest, TranslatedConversions)
{
    // A display text must match whole, in any letter case; "MEIA" is only part of "MEIA FOLHA" and
    // falls back to the first value.
    EXPECT_EQ(Page::TranslatedToEnum(Q("meia folha")), TBVReportPageType::rptMeia);
    EXPECT_EQ(Page::TranslatedToEnum(Q("MEIA")), TBVReportPageType::rptInteira);
    EXPECT_EQ(Page::TranslatedToEnum(Q(" CUPOM")), TBVReportPageType::rptInteira);   // not trimmed
    EXPECT_EQ(Page::TranslatedToEnum(Q("paisagem")), TBVReportPageType::rptPaisagem);
    // TranslatedToString maps a display text to the identifier name and falls back to the first
    // name, while StringToTranslated goes the other way and gives the first display text for an
    // empty name.
    EXPECT_EQ(Page::TranslatedToString(Q("CUPOM")), Q("rptCupom"));
    EXPECT_EQ(Page::TranslatedToString(Q("nada")), Q("rptInteira"));
    EXPECT_EQ(Page::StringToTranslated(Q("")), Q("RETRATO"));
    EXPECT_EQ(Page::StringToTranslated(Q("rptPaisagem")), Q("PAISAGEM"));
    EXPECT_EQ(Page::EnumToTranslated(TBVReportPageType::rptMeia), Q("MEIA FOLHA"));
    EXPECT_EQ(Page::EnumToString(TBVReportPageType::rptCupom), Q("rptCupom"));

    // Accented display texts are matched without regard to letter case.
    using Pag = TBVEnumHelper<TpcnIndicadorPagamento>;
    EXPECT_EQ(Pag::TranslatedToEnum(Q("à vista")), TpcnIndicadorPagamento::ipVista);
    EXPECT_EQ(TBVEnumHelper<TpcnTipoViaTransp>::TranslatedToEnum(Q("entrada/saída ficta")),
              TpcnTipoViaTransp::tvEntradaSaidaFicta);
}

TEST_F(EnumTest, ValuesWithoutTextShowTheirName)
{
    using Sit = TBVEnumHelper<TSituacaoTrib>;
    // A value without a display text shows its identifier name, and TranslatedToEnum then accepts
    // that name in any letter case.
    EXPECT_EQ(Sit::EnumToTranslated(TSituacaoTrib::tsFixo), Q("tsFixo"));
    EXPECT_EQ(Sit::EnumToTranslated(TSituacaoTrib::tsIsenta), Q("ISENTA"));
    EXPECT_EQ(Sit::TranslatedToEnum(Q("TSOUTROMUNICIPIO")), TSituacaoTrib::tsOutroMunicipio);

    using Cob = TBVEnumHelper<TACBrTipoCobranca>;
    // Display texts appear as written, mixed case included; only a value without text falls back
    // to its name.
    EXPECT_EQ(Cob::EnumToTranslated(TACBrTipoCobranca::cobBancoSofisaItau), Q("cobBancoSofisaItau"));
    EXPECT_EQ(Cob::EnumToTranslated(TACBrTipoCobranca::cobNenhum), Q("Não Configurado"));
    EXPECT_EQ(Cob::EnumToTranslated(TACBrTipoCobranca::cobBancoFibra), Q("Banco Fibra"));

    using Ded = TBVEnumHelper<TTipoDeducao>;
    // Only the first four values of TTipoDeducao have texts, so the rest of the list shows names.
    EXPECT_EQ(Ded::EnumToTranslatedList(),
              Q("NENHUM\r\nDESPESAS COM MATERIAIS\r\nDESPESAS COM SUB-EMPREITADA\r\nVALOR\r\n"
                "tdVeiculacao\r\ntdPercentual\r\ntdPercMateriais\r\ntdIntermediacao\r\ntdEquipamento"));
    EXPECT_EQ(TBVEnumHelper<TDeducaoPor>::EnumToTranslatedList(), Q("NENHUM\r\nPERCENTUAL\r\nVALOR"));

    using Ret = TBVEnumHelper<TnfseRegimeEspecialTributacao>;
    EXPECT_EQ(Ret::EnumToTranslated(TnfseRegimeEspecialTributacao::retOutros), Q("OUTROS"));
    EXPECT_EQ(Ret::EnumToTranslated(TnfseRegimeEspecialTributacao::retEmpresaIndividualRELI), Q("Empresa Individual RELI"));
    // There are 24 values, and both the 16th (index 15) and the last have no text.
    const QStringList ret = Ret::EnumToTranslatedList().split(CRLF);
    ASSERT_EQ(ret.size(), 24);
    EXPECT_EQ(ret.at(15), Q("retMovimentoMensal"));
    EXPECT_EQ(ret.last(), Q("retExigibSuspensaAdm"));

    // A type without any display text lists and finds its values by name.
    using Ev = TBVEnumHelper<TpcnTpEvento>;
    // A NamesOnly type uses its names as display texts, so both lists are equal and lookups by
    // display text take names.
    EXPECT_EQ(Ev::EnumToTranslatedList(), Ev::EnumToStringList());
    EXPECT_EQ(Ev::TranslatedToEnum(Q("temanifdestciencia")), TpcnTpEvento::teManifDestCiencia);
    // An empty name falls back to the first value, which here is teNaoMapeado.
    EXPECT_EQ(Ev::StringToEnum(Q("")), TpcnTpEvento::teNaoMapeado);
}

TEST_F(EnumTest, TypeRegisteredByAnotherUnit)
{
    using L = TBVEnumHelper<TEnumTestLocal>;
    // A blank text counts as none: the value shows its identifier name.
    EXPECT_EQ(L::EnumToTranslatedList(), Q("etlPrimeiro\r\nSEGUNDO\r\netlTerceiro"));
    // The locally registered type behaves like the core ones, with names and display texts matched
    // in any case and a value that has a blank text found by its name.
    EXPECT_EQ(L::StringToEnum(Q("ETLTERCEIRO")), TEnumTestLocal::etlTerceiro);
    EXPECT_EQ(L::TranslatedToString(Q("segundo")), Q("etlSegundo"));
    EXPECT_EQ(L::TranslatedToEnum(Q("etlterceiro")), TEnumTestLocal::etlTerceiro);
}

TEST_F(EnumTest, EachTypeShowsItsOwnTexts)
{
    using NFe = TBVEnumHelper<TpcnCRT>;
    using CTe = TBVEnumHelper<TCRT>;
    // TpcnCRT and TCRT share identifier names but keep separate texts, so a lookup must go through
    // the helper of the right type.
    EXPECT_EQ(NFe::EnumToTranslated(TpcnCRT::crtSimplesNacional), Q("SIMPLES NACIONAL"));
    EXPECT_EQ(CTe::EnumToTranslated(TCRT::crtSimplesNacional), Q("SIMPLES NACIONAL"));
    EXPECT_EQ(NFe::EnumToTranslated(TpcnCRT::crtSimplesExcessoReceita), Q("SIMPLES NACIONAL - EXCEÇO DE RECEITA"));
    EXPECT_EQ(CTe::EnumToTranslated(TCRT::crtSimplesExcessoReceita),
              Q("SIMPLES NACIONAL, EXCESSO SUBLIMITE DE RECEITA BRUTA"));
    // The same name is a different value in each type.
    EXPECT_EQ(NFe::StringToEnum(Q("crtRegimeNormal")), TpcnCRT::crtRegimeNormal);
    EXPECT_EQ(CTe::StringToEnum(Q("crtRegimeNormal")), TCRT::crtRegimeNormal);
    // The underlying numbers differ as well, so a stored int has meaning only together with its
    // type.
    EXPECT_NE(int(NFe::StringToEnum(Q("crtRegimeNormal"))), int(CTe::StringToEnum(Q("crtRegimeNormal"))));

    EXPECT_EQ(TBVEnumHelper<TIndPag>::EnumToTranslatedList(), Q("À VISTA\r\nA PRAZO"));
    EXPECT_EQ(TBVEnumHelper<TpcnIndicadorPagamento>::EnumToTranslated(TpcnIndicadorPagamento::ipPrazo), Q("A PRAZO"));

    const QString cte = TBVEnumHelper<TpcteRspSeg>::EnumToTranslated(TpcteRspSeg::rsTomadorServico);
    const QString mdfe = TBVEnumHelper<TRspSegMDFe>::EnumToTranslated(TRspSegMDFe::rsTomadorServico);
    EXPECT_EQ(cte, Q("TOMADOR SERVICO"));
    // Both types have rsTomadorServico, yet each shows its own text.
    EXPECT_NE(cte, mdfe);

    // Fixing the count and the first and last texts pins both ends of the nine emission kinds.
    const QStringList emissao = TBVEnumHelper<TpcnTipoEmissao>::EnumToTranslatedList().split(CRLF);
    ASSERT_EQ(emissao.size(), 9);
    EXPECT_EQ(emissao.first(), Q("NORMAL"));
    EXPECT_EQ(emissao.last(), Q("CONTINGÊNCIA OFF-LINE"));
}

TEST_F(EnumTest, DescribedTypesShowDescriptionsInCapitals)
{
    // The code prefix of a described value is part of its display text.
    EXPECT_EQ(TBVEnumHelper<TpcnCstPis>::EnumToTranslated(TpcnCstPis::pis01),
              Q("01 - OPERAÇÃO TRIBUTÁVEL COM ALÍQUOTA BÁSICA"));
    EXPECT_EQ(TBVEnumHelper<TpcnCstCofins>::StringToTranslated(Q("cof99")), Q("99 - OUTRAS OPERAÇÕES"));
    // A blank description shows the identifier name.
    EXPECT_EQ(TBVEnumHelper<TpcnCSOSNIcms>::EnumToTranslated(TpcnCSOSNIcms::csosnVazio), Q("csosnVazio"));
    // Prefixes are kept as written, here with no spaces around the dash, unlike the CST texts.
    EXPECT_EQ(TBVEnumHelper<TpcnTipoArma>::EnumToTranslatedList(), Q("0-USO PERMITIDO\r\n1-USO RESTRITO"));
    EXPECT_EQ(TBVEnumHelper<TpcteTipoCTe>::EnumToTranslated(TpcteTipoCTe::tcGTVe), Q("GTVE"));
    EXPECT_EQ(TBVEnumHelper<TpcteTipoServico>::EnumToTranslated(TpcteTipoServico::tsTranspPessoas), Q("TRANSP. PESSOAS"));

    // The tax situations of the transport documents read as the CT-e windows show them.
    using Cst = TBVEnumHelper<TpcnCSTIcms>;
    // Two of the extra values share the code 90 with cst90 but carry their own texts, so the
    // display texts stay distinct and each can be found by its text.
    const struct {
        TpcnCSTIcms value;
        const char* text;
    } cst[] = {
        {TpcnCSTIcms::cst00, "00 - TRIBUTAÇÃO NORMAL DO ICMS"},
        {TpcnCSTIcms::cst20, "20 - TRIBUTAÇÃO COM REDUÇÃO DE BC DO ICMS"},
        {TpcnCSTIcms::cst40, "40 - ICMS ISENÇÃO"},
        {TpcnCSTIcms::cst41, "41 - ICMS NÃO TRIBUTADO"},
        {TpcnCSTIcms::cst51, "51 - ICMS DIFERIDO"},
        {TpcnCSTIcms::cst90, "90 - ICMS OUTROS"},
        {TpcnCSTIcms::cstICMSOutraUF, "90 - ICMS DEVIDO A UF DE ORIGEM DA PRESTACAO, QUANDO DIFERENTE DA UF DO EMITENTE"},
        {TpcnCSTIcms::cstICMSSN, "90 - SIMPLES NACIONAL"},
    };
    for (const auto& c : cst)
        EXPECT_EQ(Cst::EnumToTranslated(c.value), Q(c.text));
}

TEST_F(EnumTest, FiscalValueOrders)
{
    // Orders on which stored data and empty-value defaults rely.
    EXPECT_EQ(TBVEnumHelper<TpcnCSTIcms>::StringToEnum(Q("")), TpcnCSTIcms::cst00);
    EXPECT_EQ(TBVEnumHelper<TpcnCSOSNIcms>::StringToEnum(Q("")), TpcnCSOSNIcms::csosnVazio);
    EXPECT_EQ(TBVEnumHelper<TpcnOrigemMercadoria>::StringToEnum(Q("")), TpcnOrigemMercadoria::oeNacional);
    EXPECT_EQ(TBVEnumHelper<TpcnDeterminacaoBaseIcms>::StringToEnum(Q("")), TpcnDeterminacaoBaseIcms::dbiMargemValorAgregado);
    EXPECT_EQ(TBVEnumHelper<TnfseNaturezaOperacao>::StringToEnum(Q("")), TnfseNaturezaOperacao::no0);
    // Names written in another letter case are the same value.
    EXPECT_EQ(TBVEnumHelper<TpcnOrigemMercadoria>::StringToEnum(Q("oeNacionalConteudoImportacaoINFEriorIgual40")),
              TpcnOrigemMercadoria::oeNacionalConteudoImportacaoInferiorIgual40);

    // Fixed counts catch an added or removed value, which would shift the numbers of the values
    // after it.
    EXPECT_EQ(TBVEnumHelper<TpcnFormaPagamento>::Count(), 18);
    EXPECT_EQ(TBVEnumHelper<TpcnBandeiraCartao>::Count(), 28);
    EXPECT_EQ(TBVEnumHelper<TpcnCodigoMP>::Count(), 16);
    EXPECT_EQ(TBVEnumHelper<TpcnCstIpi>::Count(), 14);
    EXPECT_EQ(TBVEnumHelper<TpcnCstPis>::Count(), 33);
    EXPECT_EQ(TBVEnumHelper<TpcnCstCofins>::Count(), 33);
    EXPECT_EQ(TBVEnumHelper<TpcnCSTIcms>::Count(), 25);
    // The order is declaration order, not numeric: ipi01 comes after ipi99.
    EXPECT_EQ(TBVEnumHelper<TpcnCstIpi>::EnumToStringList().split(CRLF).mid(0, 5),
              QStringList({Q("ipi00"), Q("ipi49"), Q("ipi50"), Q("ipi99"), Q("ipi01")}));
    EXPECT_EQ(TBVEnumHelper<TUnidMed>::EnumToStringList(), Q("uM3\r\nuKG\r\nuTON\r\nuUNIDADE\r\nuLITROS\r\nuMMBTU"));
}

TEST_F(EnumTest, ValueOutsideTheTypeIsReportedNotRaised)
{
    // Both 7 and -1 lie outside the four values: each call returns empty text and reports through
    // a dialog instead of raising, and the first dialog names EnumToString as the routine.
    EXPECT_EQ(Page::EnumToString(TBVReportPageType(7)), QString());
    EXPECT_EQ(Page::EnumToTranslated(TBVReportPageType(-1)), QString());
    ASSERT_FALSE(dialogs_->Texts().isEmpty());
    EXPECT_TRUE(dialogs_->Texts().first().contains(Q("ROTINA: \"EnumToString\""))) << dialogs_->Texts().first().toStdString();
}

// ---------------------------------------------------------------------------------------------
// Data test over every registered type.

namespace {

// Running totals over the checked types, compared with fixed numbers in the data tests.
struct TypeCheck {
    int types = 0;
    int texts = 0;
};

// Checks one registered type: its text kind, the list sizes, that every value has a non-blank name
// and display text, each unique ignoring case, and that all four conversions round-trip.
template <class T>
void checkType(TypeCheck& sum, TBVEnumTextKind kind)
{
    using H = TBVEnumHelper<T>;
    const TBVEnumInfo& info = TBVEnumTraits<T>::info();
    SCOPED_TRACE(info.typeName);
    EXPECT_EQ(info.kind, kind);
    ++sum.types;
    // Counts entries whose first character is not the terminator, so an all-space text is counted
    // even though its value shows the name.
    for (const char* t : info.texts)
        if (*t) ++sum.texts;

    const QStringList names = H::EnumToStringList().split(CRLF);
    const QStringList shown = H::EnumToTranslatedList().split(CRLF);
    ASSERT_EQ(names.size(), H::Count());
    ASSERT_EQ(shown.size(), H::Count());

    QSet<QString> seenNames, seenShown;
    for (int i = 0; i < H::Count(); ++i) {
        // Values are built from 0 to Count()-1, so the check relies on each type numbering its
        // values from 0 without gaps.
        const T value = T(i);
        const QString name = H::EnumToString(value);
        const QString text = H::EnumToTranslated(value);
        EXPECT_EQ(name, names.at(i));
        EXPECT_EQ(text, shown.at(i));
        // A value without text must show its name, so no display text may be blank.
        EXPECT_FALSE(TextTrim(text).isEmpty());
        // Compared in upper case because lookups ignore case: two names or texts equal up to case
        // would make the later value unreachable, with its round trip landing on the earlier one.
        EXPECT_FALSE(seenNames.contains(name.toUpper())) << "duplicate name " << name.toStdString();
        EXPECT_FALSE(seenShown.contains(text.toUpper())) << "duplicate display text " << text.toStdString();
        seenNames.insert(name.toUpper());
        seenShown.insert(text.toUpper());
        // Round trips: name -> value -> name and display -> value -> display.
        EXPECT_EQ(H::StringToEnum(name), value) << name.toStdString();
        EXPECT_EQ(H::TranslatedToEnum(text), value) << text.toStdString();
        EXPECT_EQ(H::StringToTranslated(name), text);
        EXPECT_EQ(H::TranslatedToString(text), name);
    }
}

}   // namespace

TEST_F(EnumTest, TypesWithWrittenTextsData)
{
    TypeCheck sum;
// The list macro calls CHECK_TEXTS_ once for each type it holds, each call adding into sum.
#define CHECK_TEXTS_(T) checkType<T>(sum, TBVEnumTextKind::Texts);
    BV_ENUM_TYPES_WITH_TEXTS(CHECK_TEXTS_)
#undef CHECK_TEXTS_
    EXPECT_EQ(sum.types, 55);
    EXPECT_EQ(sum.texts, 313);
}

TEST_F(EnumTest, DescribedAndNameOnlyTypesData)
{
    TypeCheck described, namesOnly;
#define CHECK_DESCRIBED_(T) checkType<T>(described, TBVEnumTextKind::Described);
#define CHECK_NAMES_(T) checkType<T>(namesOnly, TBVEnumTextKind::NamesOnly);
    // Both lists expand in the same way into their own totals; the text count is not checked for
    // these two kinds.
    BV_ENUM_TYPES_DESCRIBED(CHECK_DESCRIBED_)
    BV_ENUM_TYPES_NAMES_ONLY(CHECK_NAMES_)
#undef CHECK_DESCRIBED_
#undef CHECK_NAMES_
    EXPECT_EQ(described.types, 23);
    EXPECT_EQ(namesOnly.types, 9);
}
