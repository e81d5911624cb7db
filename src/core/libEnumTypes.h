/*
 * Declares the registered enumeration types with X-macro lists, each item an identifier and its
 * display text. Each BV_ENUM_DECLARE expands its list into an int-based enum class numbered from 0
 * in list order, plus a traits specialisation whose info() is only declared here; a
 * BV_ENUM_REGISTER over the same list and kind must define it in one source file. The three
 * BV_ENUM_TYPES_ lists group the types by text kind. Identifiers repeat across types, such as
 * crtSimplesNacional in TpcnCRT and TCRT, without clashing because every type is a scoped enum.
 */
#pragma once
// The enumeration types handled by TBVEnumHelper whose values are fixed here: their identifier
// names in declaration order and their display texts. Values are stored by identifier name, so
// names and order must never change; new values go at the end of their type.
#include "libEnum.h"

// ---------------------------------------------------------------------------------------------
// Types with display texts written into the system (used exactly as written).

// libReport
#define BV_ENUM_LIST_TBVReportPageType(X) \
    X(rptInteira, "RETRATO") \
    X(rptMeia, "MEIA FOLHA") \
    X(rptPaisagem, "PAISAGEM") \
    X(rptCupom, "CUPOM")
// Expands to enum class TBVReportPageType : int { rptInteira, rptMeia, rptPaisagem, rptCupom }, so
// rptPaisagem is ordinal 2, and with Texts kind it shows as "PAISAGEM". Ordinals follow list
// order, not any code inside the text: in TpcnCstIpi, ipi49 is ordinal 1. BV_ENUM_CST_PISCOFINS_
// pastes its prefix, giving TpcnCstPis the values pis01 to pis99 and TpcnCstCofins cof01 to cof99.
// An empty text, as for cobBancoSofisaItau, makes the value show by its identifier name.
BV_ENUM_DECLARE(TBVReportPageType, BV_ENUM_LIST_TBVReportPageType)

// libReport
#define BV_ENUM_LIST_TBVReportCarneModelo(X) \
    X(rcm2Vias, "2 VIAS") \
    X(rcm3Vias, "3 VIAS") \
    X(rcm2ViasTextoPromo, "2 VIAS COM TEXTO PROMOCIONAL") \
    X(rcm3ViasTextoPromo, "3 VIAS COM TEXTO PROMOCIONAL")
BV_ENUM_DECLARE(TBVReportCarneModelo, BV_ENUM_LIST_TBVReportCarneModelo)

// libPix
#define BV_ENUM_LIST_TPixPSP(X) \
    X(ppSemPix, "SEM PIX") \
    X(ppShipay, "SHIPAY") \
    X(ppBancoDoBrasil, "BANCO DO BRASIL") \
    X(ppSantander, "SANTANDER") \
    X(ppItau, "ITAÚ") \
    X(ppSicredi, "SICREDI") \
    X(ppSicoob, "SICOOB") \
    X(ppPagSeguro, "PAGSEGURO") \
    X(ppGerenciaNet, "GERENCIANET") \
    X(ppBradesco, "BRADESCO") \
    X(ppPixPDV, "PIXPDV") \
    X(ppInter, "BANCO INTER")
BV_ENUM_DECLARE(TPixPSP, BV_ENUM_LIST_TPixPSP)

// ACBrCargaBal
#define BV_ENUM_LIST_TACBrCargaBalModelo(X) \
    X(modFilizola, "FILIZOLA") \
    X(modToledo, "TOLEDO") \
    X(modUrano, "URANO") \
    X(modUranoS, "URANO S") \
    X(modToledoMGV5, "TOLEDO MGV 5") \
    X(modToledoMGV6, "TOLEDO MGV 6") \
    X(modToledoMGV7, "TOLEDO MGV 7") \
    X(modUranoURF32, "URANO URF32") \
    X(modRamuza, "RAMUZA") \
    X(modToledoMGV5Ver1, "TOLEDO MGV5 V1")
BV_ENUM_DECLARE(TACBrCargaBalModelo, BV_ENUM_LIST_TACBrCargaBalModelo)

// ACBrMTer
#define BV_ENUM_LIST_TACBrMTerModelo(X) \
    X(mtrNenhum, "NENHUM") \
    X(mtrVT100, "VT100") \
    X(mtrStxEtx, "STX/ETX") \
    X(mtrPMTG, "PMGT") \
    X(mtrSB100, "SB100")
BV_ENUM_DECLARE(TACBrMTerModelo, BV_ENUM_LIST_TACBrMTerModelo)

// ACBrBoleto
#define BV_ENUM_LIST_TACBrTipoCobranca(X) \
    X(cobNenhum, "Não Configurado") \
    X(cobBancoDoBrasil, "Banco do Brasil") \
    X(cobSantander, "Santander") \
    X(cobCaixaEconomica, "Caixa Econômica Federal (SIGCB)") \
    X(cobCaixaSicob, "Caixa Econômica Federal (SICOB)") \
    X(cobBradesco, "Bradesco") \
    X(cobItau, "Itaú") \
    X(cobBancoMercantil, "Banco Mercantil") \
    X(cobSicred, "Sicredi") \
    X(cobBancoob, "Bancoob/Sicoob") \
    X(cobBanrisul, "Banrisul") \
    X(cobBanestes, "Banestes") \
    X(cobHSBC, "HSBC") \
    X(cobBancoDoNordeste, "Banco do Nordeste") \
    X(cobBRB, "BRB") \
    X(cobBicBanco, "BicBanco") \
    X(cobBradescoSICOOB, "Bradesco Sicoob") \
    X(cobBancoSafra, "Banco Safra") \
    X(cobSafraBradesco, "Safra Bradesco") \
    X(cobBancoCECRED, "Banco Cecred") \
    X(cobBancoDaAmazonia, "Banco da Amazônia") \
    X(cobBancoDoBrasilSICOOB, "Banco do Brasil (Sicoob)") \
    X(cobUniprime, "Uniprime") \
    X(cobUnicredRS, "Unicred RS") \
    X(cobBanese, "Banese") \
    X(cobCrediSIS, "CrediSIS") \
    X(cobUnicredES, "Unicred ES") \
    X(cobBancoCresolSCRS, "Banco Cresol SC/RS") \
    X(cobCitiBank, "Citibank") \
    X(cobBancoABCBrasil, "Banco ABC Brasil") \
    X(cobDaycoval, "Daycoval") \
    X(cobUniprimeNortePR, "Uniprime Norte PR") \
    X(cobBancoPine, "Banco Pine") \
    X(cobBancoPineBradesco, "Banco Pine Bradesco") \
    X(cobUnicredSC, "Unicred SC") \
    X(cobBancoAlfa, "Banco Alfa") \
    X(cobBancoDoBrasilAPI, "Banco do Brasil API") \
    X(cobBancoDoBrasilWS, "Banco do Brasil Web Service") \
    X(cobBancoCresol, "Banco Cresol") \
    X(cobMoneyPlus, "MoneyPlus") \
    X(cobBancoC6, "Banco C6") \
    X(cobBancoRendimento, "Banco Rendimento") \
    X(cobBancoInter, "Banco Inter") \
    X(cobBancoSofisaSantander, "Banco Sofisa / Santander") \
    X(cobBS2, "BS2") \
    X(cobPenseBankAPI, "Banco PenseBank API") \
    X(cobBTGPactual, "BTG Pactual") \
    X(cobBancoOriginal, "Banco Original") \
    X(cobBancoVotorantim, "Banco Votorantim") \
    X(cobBancoPefisa, "Banco Pefisa") \
    X(cobBancoFibra, "Banco Fibra") \
    X(cobBancoSofisaItau, "")
BV_ENUM_DECLARE(TACBrTipoCobranca, BV_ENUM_LIST_TACBrTipoCobranca)

// ACBrBoletoConversao
#define BV_ENUM_LIST_TACBrBolLayOut(X) \
    X(lPadrao, "PADRÃO") \
    X(lCarne, "CARNÊ") \
    X(lFatura, "FATURA") \
    X(lPadraoEntrega, "PADRÃO ENTREGA") \
    X(lReciboTopo, "RECIBO NO TOPO") \
    X(lPadraoEntrega2, "PADRÃO ENTREGA 2") \
    X(lFaturaDetal, "FATURA DETALHADA") \
    X(lTermica80mm, "CUPOM TÉRMICA 80 MM") \
    X(lPadraoPIX, "PADRÃO PIX") \
    X(lPrestaServicos, "PRESTAÇÃO SERVIÇOS") \
    X(lCarneA5, "CARNÊ A5")
BV_ENUM_DECLARE(TACBrBolLayOut, BV_ENUM_LIST_TACBrBolLayOut)

// ACBrPIXCD
#define BV_ENUM_LIST_TACBrPixCDAmbiente(X) \
    X(ambTeste, "TESTE") \
    X(ambProducao, "PRODUÇÃO") \
    X(ambPreProducao, "PRÉ PRODUÇÃO")
BV_ENUM_DECLARE(TACBrPixCDAmbiente, BV_ENUM_LIST_TACBrPixCDAmbiente)

// pcnConversao
#define BV_ENUM_LIST_TpcnIndicadorPagamento(X) \
    X(ipVista, "À VISTA") \
    X(ipPrazo, "A PRAZO") \
    X(ipOutras, "OUTRAS") \
    X(ipNenhum, "NENHUM")
BV_ENUM_DECLARE(TpcnIndicadorPagamento, BV_ENUM_LIST_TpcnIndicadorPagamento)

// pcnConversao
#define BV_ENUM_LIST_TtpIntegra(X) \
    X(tiNaoInformado, "NÃO INFORMADO") \
    X(tiPagIntegrado, "INTEGRADO") \
    X(tiPagNaoIntegrado, "NÃO INTEGRADO")
BV_ENUM_DECLARE(TtpIntegra, BV_ENUM_LIST_TtpIntegra)

// pcnConversao
#define BV_ENUM_LIST_TpcnECFModRef(X) \
    X(ECFModRefVazio, "EM BRANCO") \
    X(ECFModRef2B, "2B") \
    X(ECFModRef2C, "2C") \
    X(ECFModRef2D, "2D")
BV_ENUM_DECLARE(TpcnECFModRef, BV_ENUM_LIST_TpcnECFModRef)

// pcnConversao
#define BV_ENUM_LIST_TpcnTipoViaTransp(X) \
    X(tvMaritima, "MARÍTIMA") \
    X(tvFluvial, "FLUVIAL") \
    X(tvLacustre, "LACUSTRE") \
    X(tvAerea, "AÉREA") \
    X(tvPostal, "POSTAL") \
    X(tvFerroviaria, "FERROVIÁRIA") \
    X(tvRodoviaria, "RODOVIÁRIA") \
    X(tvConduto, "CONDUTO") \
    X(tvMeiosProprios, "MEIOS PRÓPRIOS") \
    X(tvEntradaSaidaFicta, "ENTRADA/SAÍDA FICTA") \
    X(tvCourier, "COURIER") \
    X(tvEmMaos, "EM MÃOS") \
    X(tvPorReboque, "POR REBOQUE")
BV_ENUM_DECLARE(TpcnTipoViaTransp, BV_ENUM_LIST_TpcnTipoViaTransp)

// pcnConversao
#define BV_ENUM_LIST_TpcnTipoIntermedio(X) \
    X(tiContaPropria, "IMPORTAÇÃO POR CONTA PRÓPRIA") \
    X(tiContaOrdem, "IMPORTAÇÃO POR CONTA E ORDEM") \
    X(tiEncomenda, "MPORTAÇÃO POR ENCOMENDA")
BV_ENUM_DECLARE(TpcnTipoIntermedio, BV_ENUM_LIST_TpcnTipoIntermedio)

// pcnConversao
#define BV_ENUM_LIST_TpcnCRT(X) \
    X(crtSimplesNacional, "SIMPLES NACIONAL") \
    X(crtSimplesExcessoReceita, "SIMPLES NACIONAL - EXCEÇO DE RECEITA") \
    X(crtRegimeNormal, "REGIME NORMAL")
BV_ENUM_DECLARE(TpcnCRT, BV_ENUM_LIST_TpcnCRT)

// pcnConversao
#define BV_ENUM_LIST_TpcnRegTribISSQN(X) \
    X(RTISSMicroempresaMunicipal, "MICRO EMPRESA MUNICIPAL") \
    X(RTISSEstimativa, "ESTIMATIVA") \
    X(RTISSSociedadeProfissionais, "SOCIEDADE DE PROFISSIONAIS") \
    X(RTISSCooperativa, "COOPERATIVA") \
    X(RTISSMEI, "MICRO EMPRESÁRIO INDIVIDUAL (MEI)") \
    X(RTISSMEEPP, "EMPRESA DE PEQUENO PORTE (EPP)") \
    X(RTISSNenhum, "NENHUM")
BV_ENUM_DECLARE(TpcnRegTribISSQN, BV_ENUM_LIST_TpcnRegTribISSQN)

// pcnConversao
#define BV_ENUM_LIST_TpcnindIEDest(X) \
    X(inContribuinte, "CONTRIBUINTE DO ICMS") \
    X(inIsento, "ISENTO DE INSCRIÇÃO") \
    X(inNaoContribuinte, "NÃO CONTRIBUINTE")
BV_ENUM_DECLARE(TpcnindIEDest, BV_ENUM_LIST_TpcnindIEDest)

// pcnConversao
#define BV_ENUM_LIST_TpcteTipoRodado(X) \
    X(trNaoAplicavel, "NÃO APLICÁVEL") \
    X(trTruck, "TRUCK") \
    X(trToco, "TOCO") \
    X(trCavaloMecanico, "CAVALO MECÂNICO") \
    X(trVAN, "VAN") \
    X(trUtilitario, "UTILITÁRIO") \
    X(trOutros, "OUTROS")
BV_ENUM_DECLARE(TpcteTipoRodado, BV_ENUM_LIST_TpcteTipoRodado)

// pcnConversao
#define BV_ENUM_LIST_TpcteTipoCarroceria(X) \
    X(tcNaoAplicavel, "NÃO APLICÁVEL") \
    X(tcAberta, "ABERTA") \
    X(tcFechada, "FECHADA") \
    X(tcGraneleira, "GRANELEIRA") \
    X(tcPortaContainer, "PORTA CONTAINER") \
    X(tcSider, "SIDER")
BV_ENUM_DECLARE(TpcteTipoCarroceria, BV_ENUM_LIST_TpcteTipoCarroceria)

// pcnConversao
#define BV_ENUM_LIST_TpcteProp(X) \
    X(tpTACAgregado, "TAC-AGREGADO") \
    X(tpTACIndependente, "TAC-INDEPENDENTE") \
    X(tpOutros, "OUTROS")
BV_ENUM_DECLARE(TpcteProp, BV_ENUM_LIST_TpcteProp)

// pcnConversao
#define BV_ENUM_LIST_TpcnIndicadorTotal(X) \
    X(itSomaTotalNFe, "ENTRA NO TOTAL DA NOTA") \
    X(itNaoSomaTotalNFe, "NÃO ENTRA NO TOTAL DA NOTA")
BV_ENUM_DECLARE(TpcnIndicadorTotal, BV_ENUM_LIST_TpcnIndicadorTotal)

// pcnConversao
#define BV_ENUM_LIST_TpcnTipoImpressao(X) \
    X(tiSemGeracao, "SEM GERAÇÃO") \
    X(tiRetrato, "RETRATO") \
    X(tiPaisagem, "PAISAGEM") \
    X(tiSimplificado, "SIMPLIFICADO") \
    X(tiNFCe, "NFC-E") \
    X(tiMsgEletronica, "MENSAGEM ELETRÔNICA")
BV_ENUM_DECLARE(TpcnTipoImpressao, BV_ENUM_LIST_TpcnTipoImpressao)

// pcnConversao
#define BV_ENUM_LIST_TpcnTipoEmissao(X) \
    X(teNormal, "NORMAL") \
    X(teContingencia, "CONTINGÊNCIA") \
    X(teSCAN, "CONTINGÊNCIA SCAN") \
    X(teDPEC, "CONTINGÊNCIA EPEC") \
    X(teFSDA, "CONTINGÊNCIA FSDA") \
    X(teSVCAN, "AUTORIZAÇÃO PELA SVC-AN") \
    X(teSVCRS, "AUTORIZAÇÃO PELA SVC-RS") \
    X(teSVCSP, "AUTORIZAÇÃO PELA SVC-SP") \
    X(teOffLine, "CONTINGÊNCIA OFF-LINE")
BV_ENUM_DECLARE(TpcnTipoEmissao, BV_ENUM_LIST_TpcnTipoEmissao)

// pcnConversao
#define BV_ENUM_LIST_TpcnTipoAmbiente(X) \
    X(taProducao, "PRODUÇÃO") \
    X(taHomologacao, "HOMOLOGAÇÃO")
BV_ENUM_DECLARE(TpcnTipoAmbiente, BV_ENUM_LIST_TpcnTipoAmbiente)

// pcnConversao
#define BV_ENUM_LIST_TpcnProcessoEmissao(X) \
    X(peAplicativoContribuinte, "APLICATIVO DO CONTRIBUINTE") \
    X(peAvulsaFisco, "AVULSA, EMITIDA PELO DO FISCO") \
    X(peAvulsaContribuinte, "AVULSA, PELO SITE DO FISCO") \
    X(peContribuinteAplicativoFisco, "APLICATIVO DO FISCO")
BV_ENUM_DECLARE(TpcnProcessoEmissao, BV_ENUM_LIST_TpcnProcessoEmissao)

// pcnConversao
#define BV_ENUM_LIST_TpcnUnidCarga(X) \
    X(ucContainer, "CONTAINER") \
    X(ucULD, "ULD") \
    X(ucPallet, "PALLET") \
    X(ucOutros, "OUTROS")
BV_ENUM_DECLARE(TpcnUnidCarga, BV_ENUM_LIST_TpcnUnidCarga)

// pcnConversao
#define BV_ENUM_LIST_TpcnUnidTransp(X) \
    X(utRodoTracao, "TRAÇÃO") \
    X(utRodoReboque, "REBOQUE") \
    X(utNavio, "NAVIO") \
    X(utBalsa, "BALSA") \
    X(utAeronave, "AERONAVE") \
    X(utVagao, "VAGÃO") \
    X(utOutros, "OUTROS")
BV_ENUM_DECLARE(TpcnUnidTransp, BV_ENUM_LIST_TpcnUnidTransp)

// pcnConversao
#define BV_ENUM_LIST_TpcnTipoNFe(X) \
    X(tnEntrada, "ENTRADA") \
    X(tnSaida, "SAÍDA")
BV_ENUM_DECLARE(TpcnTipoNFe, BV_ENUM_LIST_TpcnTipoNFe)

// pcnConversao
#define BV_ENUM_LIST_TpcnDestinoOperacao(X) \
    X(doInterna, "INTERNA") \
    X(doInterestadual, "INTERESTADUAL") \
    X(doExterior, "EXTERIOR")
BV_ENUM_DECLARE(TpcnDestinoOperacao, BV_ENUM_LIST_TpcnDestinoOperacao)

// pcnConversao
#define BV_ENUM_LIST_TpcnConsumidorFinal(X) \
    X(cfNao, "NÃO") \
    X(cfConsumidorFinal, "CONSUMIDOR FINAL")
BV_ENUM_DECLARE(TpcnConsumidorFinal, BV_ENUM_LIST_TpcnConsumidorFinal)

// pcnConversao
#define BV_ENUM_LIST_TpcnPresencaComprador(X) \
    X(pcNao, "NÃO SE APLICA") \
    X(pcPresencial, "OPERAÇÃO PRESENCIAL") \
    X(pcInternet, "NÃO PRESENCIAL, INTERNET") \
    X(pcTeleatendimento, "NÃO PRESENCIAL, TELEATENDIMENTO") \
    X(pcEntregaDomicilio, "NFC-E, ENTREGA EM DOMICÍLIO") \
    X(pcPresencialForaEstabelecimento, "PRESENCIAL, FORA DO ESTABELECIMENTO") \
    X(pcOutros, "NÃO PRESENCIAL, OUTROS")
BV_ENUM_DECLARE(TpcnPresencaComprador, BV_ENUM_LIST_TpcnPresencaComprador)

// pcnConversao
#define BV_ENUM_LIST_TpcnindRegra(X) \
    X(irArredondamento, "ARREDONDAMENTO") \
    X(irTruncamento, "TRUNCAMENTO")
BV_ENUM_DECLARE(TpcnindRegra, BV_ENUM_LIST_TpcnindRegra)

// pcnConversao
#define BV_ENUM_LIST_TIndicador(X) \
    X(tiSim, "SIM") \
    X(tiNao, "NÃO")
BV_ENUM_DECLARE(TIndicador, BV_ENUM_LIST_TIndicador)

// pcnConversaoNFe
#define BV_ENUM_LIST_TpcnIndEscala(X) \
    X(ieRelevante, "PRODUZIDO EM ESCALA RELEVANTE") \
    X(ieNaoRelevante, "RODUZIDO EM ESCALA NÃO RELEVANTE") \
    X(ieNenhum, "NENHUM")
BV_ENUM_DECLARE(TpcnIndEscala, BV_ENUM_LIST_TpcnIndEscala)

// pcnConversaoNFe
#define BV_ENUM_LIST_TpcnFinalidadeNFe(X) \
    X(fnNormal, "NORMAL") \
    X(fnComplementar, "COMPLEMENTAR") \
    X(fnAjuste, "AJUSTE") \
    X(fnDevolucao, "DEVOLUÇÃO")
BV_ENUM_DECLARE(TpcnFinalidadeNFe, BV_ENUM_LIST_TpcnFinalidadeNFe)

// pcnConversaoNFe
#define BV_ENUM_LIST_TindIntermed(X) \
    X(iiSemOperacao, "SEM OPERAÇÃO") \
    X(iiOperacaoSemIntermediador, "OPERAÇÃO SEM INTERMEDIADOR") \
    X(iiOperacaoComIntermediador, "OPERAÇÃO COM INTERMEDIADOR")
BV_ENUM_DECLARE(TindIntermed, BV_ENUM_LIST_TindIntermed)

// pcnConversaoNFe
#define BV_ENUM_LIST_TindImport(X) \
    X(iiNacional, "NACIONAL") \
    X(iiImportado, "IMPORTADO")
BV_ENUM_DECLARE(TindImport, BV_ENUM_LIST_TindImport)

// pcnConversaoNFe
#define BV_ENUM_LIST_TmotRedAdRem(X) \
    X(motTranspColetivo, "TRANSPORTE COLETIVO DE PASSAGEIROS") \
    X(motOutros, "OUTROS")
BV_ENUM_DECLARE(TmotRedAdRem, BV_ENUM_LIST_TmotRedAdRem)

// pcteConversaoCTe
#define BV_ENUM_LIST_TtpFretamento(X) \
    X(tfNenhum, "NENHUM") \
    X(tfEventual, "EVENTUAL") \
    X(tpContinuo, "CONTÍNUO")
BV_ENUM_DECLARE(TtpFretamento, BV_ENUM_LIST_TtpFretamento)

// pcteConversaoCTe
#define BV_ENUM_LIST_TCRT(X) \
    X(crtNenhum, "NENHUM") \
    X(crtSimplesNacional, "SIMPLES NACIONAL") \
    X(crtSimplesExcessoReceita, "SIMPLES NACIONAL, EXCESSO SUBLIMITE DE RECEITA BRUTA") \
    X(crtRegimeNormal, "REGIME NORMAL") \
    X(crtSimplesNacionalMEI, "SIMPLES NACIONAL - MICROEMPREENDEDOR INDIVIDUAL - MEI")
BV_ENUM_DECLARE(TCRT, BV_ENUM_LIST_TCRT)

// pmdfeConversaoMDFe
#define BV_ENUM_LIST_TTpEmitenteMDFe(X) \
    X(teTransportadora, "TRANSPORTADORA") \
    X(teTranspCargaPropria, "TRANSPORTE DE CARGA PRÓPRIA") \
    X(teTranspCTeGlobalizado, "TRANSPORTADORA (CT-E GLOBALIZADO)")
BV_ENUM_DECLARE(TTpEmitenteMDFe, BV_ENUM_LIST_TTpEmitenteMDFe)

// pmdfeConversaoMDFe
#define BV_ENUM_LIST_TTransportadorMDFe(X) \
    X(ttNenhum, "NENHUM") \
    X(ttETC, "ETC") \
    X(ttTAC, "TAC") \
    X(ttCTC, "CTC")
BV_ENUM_DECLARE(TTransportadorMDFe, BV_ENUM_LIST_TTransportadorMDFe)

// pmdfeConversaoMDFe
#define BV_ENUM_LIST_TModalMDFe(X) \
    X(moRodoviario, "RODOVIÁRIO") \
    X(moAereo, "AÉREO") \
    X(moAquaviario, "AQUAVIÁRIO") \
    X(moFerroviario, "FERROVIÁRIO")
BV_ENUM_DECLARE(TModalMDFe, BV_ENUM_LIST_TModalMDFe)

// pmdfeConversaoMDFe
#define BV_ENUM_LIST_TtpValePed(X) \
    X(tvpNenhum, "NENHUM") \
    X(tvpTAG, "TAG") \
    X(tvpCupom, "CUPOM") \
    X(tvpCartao, "CARTÃO")
BV_ENUM_DECLARE(TtpValePed, BV_ENUM_LIST_TtpValePed)

// pmdfeConversaoMDFe
#define BV_ENUM_LIST_TComp(X) \
    X(tcValePedagio, "VALE PEDÁGIO") \
    X(tcImpostos, "IMPOSTOS") \
    X(tcDespesas, "DESPESAS") \
    X(tcOutros, "OUTROS")
BV_ENUM_DECLARE(TComp, BV_ENUM_LIST_TComp)

// pmdfeConversaoMDFe
#define BV_ENUM_LIST_TIndPag(X) \
    X(ipVista, "À VISTA") \
    X(ipPrazo, "A PRAZO")
BV_ENUM_DECLARE(TIndPag, BV_ENUM_LIST_TIndPag)

// pmdfeConversaoMDFe
#define BV_ENUM_LIST_TtpAntecip(X) \
    X(taNenhum, "NENHUM") \
    X(taNaoPermiteAntecipar, "NÃO PERMITE ANTECIPAR") \
    X(taPermiteAntecipar, "PERMITE ANTECIPAR AS PARCELAS") \
    X(taPermiteAnteciparComConfirmacao, "PERMITE ANTECIPAR AS PARCELAS MEDIANTE CONFIRMAÇÃO")
BV_ENUM_DECLARE(TtpAntecip, BV_ENUM_LIST_TtpAntecip)

// pmdfeConversaoMDFe
#define BV_ENUM_LIST_TcategCombVeic(X) \
    X(tcNenhum, "NENHUM") \
    X(tcVeicCom2Eixos, "VEÍCULO COMERCIAL COM 2 EIXOS") \
    X(tcVeicCom3Eixos, "VEÍCULO COMERCIAL COM 3 EIXOS") \
    X(tcVeicCom4Eixos, "VEÍCULO COMERCIAL COM 4 EIXOS") \
    X(tcVeicCom5Eixos, "VEÍCULO COMERCIAL COM 5 EIXOS") \
    X(tcVeicCom6Eixos, "VEÍCULO COMERCIAL COM 6 EIXOS") \
    X(tcVeicCom7Eixos, "VEÍCULO COMERCIAL COM 7 EIXOS") \
    X(tcVeicCom8Eixos, "VEÍCULO COMERCIAL COM 8 EIXOS") \
    X(tcVeicCom9Eixos, "VEÍCULO COMERCIAL COM 9 EIXOS") \
    X(tcVeicCom10Eixos, "VEÍCULO COMERCIAL COM 10 EIXOS") \
    X(tcVeicComAcima10Eixos, "VEÍCULO COMERCIAL ACIMA DE 10 EIXOS")
BV_ENUM_DECLARE(TcategCombVeic, BV_ENUM_LIST_TcategCombVeic)

// ACBrNFSeXConversao
#define BV_ENUM_LIST_TSituacaoTrib(X) \
    X(tsTributadaNoPrestador, "TRIBUTADA NO PRESTADOR") \
    X(tsTibutadaNoTomador, "TRIBUTADA NO TOMADOR") \
    X(tsIsenta, "ISENTA") \
    X(tsImune, "IMUNE") \
    X(tsNaoTributada, "NÃO TRIBUTADA") \
    X(tsFixo, "") \
    X(tsOutroMunicipio, "")
BV_ENUM_DECLARE(TSituacaoTrib, BV_ENUM_LIST_TSituacaoTrib)

// ACBrNFSeXConversao
#define BV_ENUM_LIST_TTipoPessoa(X) \
    X(tpPFNaoIdentificada, "PF NÃO IDENTIFICADA") \
    X(tpPF, "PESSOA FÍSICA") \
    X(tpPJdoMunicipio, "PJ DO MUNICÍPIO") \
    X(tpPJforaMunicipio, "PJ FORA DO MUNICÍPIO") \
    X(tpPJforaPais, "PJ FORA DO PAÍS")
BV_ENUM_DECLARE(TTipoPessoa, BV_ENUM_LIST_TTipoPessoa)

// ACBrNFSeXConversao
#define BV_ENUM_LIST_TTipoDeducao(X) \
    X(tdNenhum, "NENHUM") \
    X(tdMateriais, "DESPESAS COM MATERIAIS") \
    X(tdSubEmpreitada, "DESPESAS COM SUB-EMPREITADA") \
    X(tdValor, "VALOR") \
    X(tdVeiculacao, "") \
    X(tdPercentual, "") \
    X(tdPercMateriais, "") \
    X(tdIntermediacao, "") \
    X(tdEquipamento, "")
BV_ENUM_DECLARE(TTipoDeducao, BV_ENUM_LIST_TTipoDeducao)

// ACBrNFSeXConversao
#define BV_ENUM_LIST_TDeducaoPor(X) \
    X(dpNenhum, "NENHUM") \
    X(dpPercentual, "PERCENTUAL") \
    X(dpValor, "VALOR")
BV_ENUM_DECLARE(TDeducaoPor, BV_ENUM_LIST_TDeducaoPor)

// ACBrNFSeXConversao
#define BV_ENUM_LIST_TnfseRegimeEspecialTributacao(X) \
    X(retNenhum, "NENHUM") \
    X(retMicroempresaMunicipal, "MICRO EMPRESA MUNICIPAL") \
    X(retEstimativa, "ESTIMATIVA") \
    X(retSociedadeProfissionais, "SOCIEDADE DE PROFISSIONAIS") \
    X(retCooperativa, "COOPERATIVA") \
    X(retMicroempresarioIndividual, "MICRO EMPRESÁRIO INDIVIDUAL") \
    X(retMicroempresarioEmpresaPP, "MICRO EMPRESÁRIO - EMPRESA PP") \
    X(retLucroReal, "LUCRO REAL") \
    X(retLucroPresumido, "LUCRO PRESUMIDO") \
    X(retSimplesNacional, "SIMPLES NACIONAL") \
    X(retImune, "IMUNE") \
    X(retEmpresaIndividualRELI, "Empresa Individual RELI") \
    X(retEmpresaPP, "EMPRESA PP") \
    X(retMicroEmpresario, "MICRO EMPRESÁRIO") \
    X(retOutros, "OUTROS") \
    X(retMovimentoMensal, "") \
    X(retISSQNAutonomos, "") \
    X(retISSQNSociedade, "") \
    X(retNotarioRegistrador, "") \
    X(retTribFaturamentoVariavel, "") \
    X(retFixo, "") \
    X(retIsencao, "") \
    X(retExigibSuspensaJudicial, "") \
    X(retExigibSuspensaAdm, "")
BV_ENUM_DECLARE(TnfseRegimeEspecialTributacao, BV_ENUM_LIST_TnfseRegimeEspecialTributacao)

// ACBrNFSeXConversao
#define BV_ENUM_LIST_TTipoRPS(X) \
    X(trRPS, "RPS") \
    X(trNFConjugada, "NF CONJUGADA") \
    X(trCupom, "CUPOM") \
    X(trNone, "NENHUM")
BV_ENUM_DECLARE(TTipoRPS, BV_ENUM_LIST_TTipoRPS)

// ACBrNFSeXConversao
#define BV_ENUM_LIST_TnfseSituacaoTributaria(X) \
    X(stRetencao, "RETENÇÃO") \
    X(stNormal, "NORMAL") \
    X(stSubstituicao, "SUBSTITUIÇÃO") \
    X(stNenhum, "")
BV_ENUM_DECLARE(TnfseSituacaoTributaria, BV_ENUM_LIST_TnfseSituacaoTributaria)

// ACBrNFSeXConversao
#define BV_ENUM_LIST_TnfseExigibilidadeISS(X) \
    X(exiExigivel, "EXIGÍVEL") \
    X(exiNaoIncidencia, "NÃO INCIDÊNCIA") \
    X(exiIsencao, "ISENÇÃO") \
    X(exiExportacao, "EXPORTAÇÃO") \
    X(exiImunidade, "IMUNIDADE") \
    X(exiSuspensaDecisaoJudicial, "SUSPENSA POR DECISÃO JUDICIAL") \
    X(exiSuspensaProcessoAdministrativo, "SUSPENSA POR PROCESSO ADMINISTRATIVO") \
    X(exiISSFixo, "FIXO")
BV_ENUM_DECLARE(TnfseExigibilidadeISS, BV_ENUM_LIST_TnfseExigibilidadeISS)

// ---------------------------------------------------------------------------------------------
// Fiscal types shown by their descriptions in capitals: the descriptions follow the code tables of
// the NF-e, CT-e, MDF-e, CF-e and NFS-e layouts.

// pcnConversao
#define BV_ENUM_LIST_TpcnFormaPagamento(X) \
    X(fpDinheiro, "Dinheiro") \
    X(fpCheque, "Cheque") \
    X(fpCartaoCredito, "Cartão de Crédito") \
    X(fpCartaoDebito, "Cartão de Débito") \
    X(fpCreditoLoja, "Crédito Loja") \
    X(fpValeAlimentacao, "Vale Alimentação") \
    X(fpValeRefeicao, "Vale Refeição") \
    X(fpValePresente, "Vale Presente") \
    X(fpValeCombustivel, "Vale Combustível") \
    X(fpDuplicataMercantil, "Duplicata Mercantil") \
    X(fpBoletoBancario, "Boleto Bancário") \
    X(fpDepositoBancario, "Depósito Bancário") \
    X(fpPagamentoInstantaneo, "Pagamento Instantâneo (PIX)") \
    X(fpTransfBancario, "Transferência bancária, Carteira Digital") \
    X(fpProgramaFidelidade, "Programa de fidelidade, Cashback, Crédito Virtual") \
    X(fpSemPagamento, "Sem pagamento") \
    X(fpRegimeEspecial, "Regime Especial") \
    X(fpOutro, "Outros")
BV_ENUM_DECLARE(TpcnFormaPagamento, BV_ENUM_LIST_TpcnFormaPagamento)

// pcnConversao
#define BV_ENUM_LIST_TpcnBandeiraCartao(X) \
    X(bcVisa, "Visa") \
    X(bcMasterCard, "Mastercard") \
    X(bcAmericanExpress, "American Express") \
    X(bcSorocred, "Sorocred") \
    X(bcDinersClub, "Diners Club") \
    X(bcElo, "Elo") \
    X(bcHipercard, "Hipercard") \
    X(bcAura, "Aura") \
    X(bcCabal, "Cabal") \
    X(bcAlelo, "Alelo") \
    X(bcBanesCard, "Banes Card") \
    X(bcCalCard, "CalCard") \
    X(bcCredz, "Credz") \
    X(bcDiscover, "Discover") \
    X(bcGoodCard, "GoodCard") \
    X(bcGreenCard, "GreenCard") \
    X(bcHiper, "Hiper") \
    X(bcJcB, "JCB") \
    X(bcMais, "Mais") \
    X(bcMaxVan, "MaxVan") \
    X(bcPolicard, "Policard") \
    X(bcRedeCompras, "RedeCompras") \
    X(bcSodexo, "Sodexo") \
    X(bcValeCard, "ValeCard") \
    X(bcVerocheque, "Verocheque") \
    X(bcVR, "VR") \
    X(bcTicket, "Ticket") \
    X(bcOutros, "Outros")
BV_ENUM_DECLARE(TpcnBandeiraCartao, BV_ENUM_LIST_TpcnBandeiraCartao)

// pcnConversao (payment methods of the SAT receipt)
#define BV_ENUM_LIST_TpcnCodigoMP(X) \
    X(mpDinheiro, "Dinheiro") \
    X(mpCheque, "Cheque") \
    X(mpCartaodeCredito, "Cartão de Crédito") \
    X(mpCartaodeDebito, "Cartão de Débito") \
    X(mpCreditoLoja, "Crédito Loja") \
    X(mpValeAlimentacao, "Vale Alimentação") \
    X(mpValeRefeicao, "Vale Refeição") \
    X(mpValePresente, "Vale Presente") \
    X(mpValeCombustivel, "Vale Combustível") \
    X(mpBoletoBancario, "Boleto Bancário") \
    X(mpDepositoBancario, "Depósito Bancário") \
    X(mpPagamentoInstantaneo, "Pagamento Instantâneo (PIX)") \
    X(mpTransfBancario, "Transferência bancária, Carteira Digital") \
    X(mpProgramaFidelidade, "Programa de fidelidade, Cashback, Crédito Virtual") \
    X(mpSemPagamento, "Sem pagamento") \
    X(mpOutros, "Outros")
BV_ENUM_DECLARE(TpcnCodigoMP, BV_ENUM_LIST_TpcnCodigoMP)

// pcnConversao
#define BV_ENUM_LIST_TpcnOrigemMercadoria(X) \
    X(oeNacional, "0 - Nacional, exceto as indicadas nos códigos 3, 4, 5 e 8") \
    X(oeEstrangeiraImportacaoDireta, "1 - Estrangeira - Importação direta, exceto a indicada no código 6") \
    X(oeEstrangeiraAdquiridaBrasil, "2 - Estrangeira - Adquirida no mercado interno, exceto a indicada no código 7") \
    X(oeNacionalConteudoImportacaoSuperior40, "3 - Nacional, mercadoria ou bem com Conteúdo de Importação superior a 40% e inferior ou igual a 70%") \
    X(oeNacionalProcessosBasicos, "4 - Nacional, cuja produção tenha sido feita em conformidade com os processos produtivos básicos") \
    X(oeNacionalConteudoImportacaoInferiorIgual40, "5 - Nacional, mercadoria ou bem com Conteúdo de Importação inferior ou igual a 40%") \
    X(oeEstrangeiraImportacaoDiretaSemSimilar, "6 - Estrangeira - Importação direta, sem similar nacional, constante em lista da CAMEX e gás natural") \
    X(oeEstrangeiraAdquiridaBrasilSemSimilar, "7 - Estrangeira - Adquirida no mercado interno, sem similar nacional, constante em lista da CAMEX e gás natural") \
    X(oeNacionalConteudoImportacaoSuperior70, "8 - Nacional, mercadoria ou bem com Conteúdo de Importação superior a 70%") \
    X(oeReservadoParaUsoFuturo, "9 - Reservado para uso futuro") \
    X(oeVazio, "")
BV_ENUM_DECLARE(TpcnOrigemMercadoria, BV_ENUM_LIST_TpcnOrigemMercadoria)

// pcnConversao
#define BV_ENUM_LIST_TpcnDeterminacaoBaseIcms(X) \
    X(dbiMargemValorAgregado, "0 - Margem Valor Agregado (%)") \
    X(dbiPauta, "1 - Pauta (valor)") \
    X(dbiPrecoTabelado, "2 - Preço Tabelado Máximo (valor)") \
    X(dbiValorOperacao, "3 - Valor da Operação") \
    X(dbiNenhum, "")
BV_ENUM_DECLARE(TpcnDeterminacaoBaseIcms, BV_ENUM_LIST_TpcnDeterminacaoBaseIcms)

// pcnConversao
#define BV_ENUM_LIST_TpcnDeterminacaoBaseIcmsST(X) \
    X(dbisPrecoTabelado, "0 - Preço tabelado ou máximo sugerido") \
    X(dbisListaNegativa, "1 - Lista Negativa (valor)") \
    X(dbisListaPositiva, "2 - Lista Positiva (valor)") \
    X(dbisListaNeutra, "3 - Lista Neutra (valor)") \
    X(dbisMargemValorAgregado, "4 - Margem Valor Agregado (%)") \
    X(dbisPauta, "5 - Pauta (valor)") \
    X(dbisValordaOperacao, "6 - Valor da Operação")
BV_ENUM_DECLARE(TpcnDeterminacaoBaseIcmsST, BV_ENUM_LIST_TpcnDeterminacaoBaseIcmsST)

// pcnConversao
#define BV_ENUM_LIST_TpcnCstIpi(X) \
    X(ipi00, "00 - Entrada com recuperação de crédito") \
    X(ipi49, "49 - Outras entradas") \
    X(ipi50, "50 - Saída tributada") \
    X(ipi99, "99 - Outras saídas") \
    X(ipi01, "01 - Entrada tributada com alíquota zero") \
    X(ipi02, "02 - Entrada isenta") \
    X(ipi03, "03 - Entrada não-tributada") \
    X(ipi04, "04 - Entrada imune") \
    X(ipi05, "05 - Entrada com suspensão") \
    X(ipi51, "51 - Saída tributada com alíquota zero") \
    X(ipi52, "52 - Saída isenta") \
    X(ipi53, "53 - Saída não-tributada") \
    X(ipi54, "54 - Saída imune") \
    X(ipi55, "55 - Saída com suspensão")
BV_ENUM_DECLARE(TpcnCstIpi, BV_ENUM_LIST_TpcnCstIpi)

// The PIS and COFINS situation codes share one code table.
#define BV_ENUM_CST_PISCOFINS_(X, P) \
    X(P##01, "01 - Operação Tributável com Alíquota Básica") \
    X(P##02, "02 - Operação Tributável com Alíquota Diferenciada") \
    X(P##03, "03 - Operação Tributável com Alíquota por Unidade de Medida de Produto") \
    X(P##04, "04 - Operação Tributável Monofásica - Revenda a Alíquota Zero") \
    X(P##05, "05 - Operação Tributável por Substituição Tributária") \
    X(P##06, "06 - Operação Tributável a Alíquota Zero") \
    X(P##07, "07 - Operação Isenta da Contribuição") \
    X(P##08, "08 - Operação sem Incidência da Contribuição") \
    X(P##09, "09 - Operação com Suspensão da Contribuição") \
    X(P##49, "49 - Outras Operações de Saída") \
    X(P##50, "50 - Operação com Direito a Crédito - Vinculada Exclusivamente a Receita Tributada no Mercado Interno") \
    X(P##51, "51 - Operação com Direito a Crédito - Vinculada Exclusivamente a Receita Não Tributada no Mercado Interno") \
    X(P##52, "52 - Operação com Direito a Crédito - Vinculada Exclusivamente a Receita de Exportação") \
    X(P##53, "53 - Operação com Direito a Crédito - Vinculada a Receitas Tributadas e Não-Tributadas no Mercado Interno") \
    X(P##54, "54 - Operação com Direito a Crédito - Vinculada a Receitas Tributadas no Mercado Interno e de Exportação") \
    X(P##55, "55 - Operação com Direito a Crédito - Vinculada a Receitas Não-Tributadas no Mercado Interno e de Exportação") \
    X(P##56, "56 - Operação com Direito a Crédito - Vinculada a Receitas Tributadas e Não-Tributadas no Mercado Interno, e de Exportação") \
    X(P##60, "60 - Crédito Presumido - Operação de Aquisição Vinculada Exclusivamente a Receita Tributada no Mercado Interno") \
    X(P##61, "61 - Crédito Presumido - Operação de Aquisição Vinculada Exclusivamente a Receita Não-Tributada no Mercado Interno") \
    X(P##62, "62 - Crédito Presumido - Operação de Aquisição Vinculada Exclusivamente a Receita de Exportação") \
    X(P##63, "63 - Crédito Presumido - Operação de Aquisição Vinculada a Receitas Tributadas e Não-Tributadas no Mercado Interno") \
    X(P##64, "64 - Crédito Presumido - Operação de Aquisição Vinculada a Receitas Tributadas no Mercado Interno e de Exportação") \
    X(P##65, "65 - Crédito Presumido - Operação de Aquisição Vinculada a Receitas Não-Tributadas no Mercado Interno e de Exportação") \
    X(P##66, "66 - Crédito Presumido - Operação de Aquisição Vinculada a Receitas Tributadas e Não-Tributadas no Mercado Interno, e de Exportação") \
    X(P##67, "67 - Crédito Presumido - Outras Operações") \
    X(P##70, "70 - Operação de Aquisição sem Direito a Crédito") \
    X(P##71, "71 - Operação de Aquisição com Isenção") \
    X(P##72, "72 - Operação de Aquisição com Suspensão") \
    X(P##73, "73 - Operação de Aquisição a Alíquota Zero") \
    X(P##74, "74 - Operação de Aquisição sem Incidência da Contribuição") \
    X(P##75, "75 - Operação de Aquisição por Substituição Tributária") \
    X(P##98, "98 - Outras Operações de Entrada") \
    X(P##99, "99 - Outras Operações")

// pcnConversao
#define BV_ENUM_LIST_TpcnCstPis(X) BV_ENUM_CST_PISCOFINS_(X, pis)
BV_ENUM_DECLARE(TpcnCstPis, BV_ENUM_LIST_TpcnCstPis)

// pcnConversao
#define BV_ENUM_LIST_TpcnCstCofins(X) BV_ENUM_CST_PISCOFINS_(X, cof)
BV_ENUM_DECLARE(TpcnCstCofins, BV_ENUM_LIST_TpcnCstCofins)

// pcnConversao
#define BV_ENUM_LIST_TpcnindISS(X) \
    X(iiExigivel, "1 - Exigível") \
    X(iiNaoIncidencia, "2 - Não incidência") \
    X(iiIsencao, "3 - Isenção") \
    X(iiExportacao, "4 - Exportação") \
    X(iiImunidade, "5 - Imunidade") \
    X(iiExigSuspDecisaoJudicial, "6 - Exigibilidade Suspensa por Decisão Judicial") \
    X(iiExigSuspProcessoAdm, "7 - Exigibilidade Suspensa por Processo Administrativo")
BV_ENUM_DECLARE(TpcnindISS, BV_ENUM_LIST_TpcnindISS)

// pcnConversaoNFe
#define BV_ENUM_LIST_TpcnTipoOperacao(X) \
    X(toVendaConcessionaria, "1 - Venda concessionária") \
    X(toFaturamentoDireto, "2 - Faturamento direto para consumidor final") \
    X(toVendaDireta, "3 - Venda direta para grandes consumidores") \
    X(toOutros, "0 - Outros")
BV_ENUM_DECLARE(TpcnTipoOperacao, BV_ENUM_LIST_TpcnTipoOperacao)

// pcnConversaoNFe
#define BV_ENUM_LIST_TpcnCondicaoVeiculo(X) \
    X(cvAcabado, "1 - Acabado") \
    X(cvInacabado, "2 - Inacabado") \
    X(cvSemiAcabado, "3 - Semiacabado")
BV_ENUM_DECLARE(TpcnCondicaoVeiculo, BV_ENUM_LIST_TpcnCondicaoVeiculo)

// pcnConversaoNFe
#define BV_ENUM_LIST_TpcnTipoArma(X) \
    X(taUsoPermitido, "0-Uso Permitido") \
    X(taUsoRestrito, "1-Uso Restrito")
BV_ENUM_DECLARE(TpcnTipoArma, BV_ENUM_LIST_TpcnTipoArma)

// pcnConversao
#define BV_ENUM_LIST_TpcnMotivoDesoneracaoICMS(X) \
    X(mdiTaxi, "1 - Táxi") \
    X(mdiDeficienteFisico, "2 - Deficiente Físico") \
    X(mdiProdutorAgropecuario, "3 - Produtor Agropecuário") \
    X(mdiFrotistaLocadora, "4 - Frotista/Locadora") \
    X(mdiDiplomaticoConsular, "5 - Diplomático/Consular") \
    X(mdiAmazoniaLivreComercio, "6 - Utilitários e Motocicletas da Amazônia Ocidental e Áreas de Livre Comércio") \
    X(mdiSuframa, "7 - SUFRAMA") \
    X(mdiVendaOrgaosPublicos, "8 - Venda a Órgão Público") \
    X(mdiOutros, "9 - Outros") \
    X(mdiDeficienteCondutor, "10 - Deficiente Condutor") \
    X(mdiDeficienteNaoCondutor, "11 - Deficiente Não Condutor") \
    X(mdiOrgaoFomento, "12 - Órgão de fomento e desenvolvimento agropecuário") \
    X(mdiOlimpiadaRio2016, "16 - Olimpíadas Rio 2016") \
    X(mdiSolicitadoFisco, "90 - Solicitado pelo Fisco")
BV_ENUM_DECLARE(TpcnMotivoDesoneracaoICMS, BV_ENUM_LIST_TpcnMotivoDesoneracaoICMS)

// pcnConversao
#define BV_ENUM_LIST_TpcnindIncentivo(X) \
    X(iiSim, "1 - Sim") \
    X(iiNao, "2 - Não")
BV_ENUM_DECLARE(TpcnindIncentivo, BV_ENUM_LIST_TpcnindIncentivo)

// pcnConversao
#define BV_ENUM_LIST_TpcnCSOSNIcms(X) \
    X(csosnVazio, "") \
    X(csosn101, "101 - Tributada pelo Simples Nacional com permissão de crédito") \
    X(csosn102, "102 - Tributada pelo Simples Nacional sem permissão de crédito") \
    X(csosn103, "103 - Isenção do ICMS no Simples Nacional para faixa de receita bruta") \
    X(csosn201, "201 - Tributada pelo Simples Nacional com permissão de crédito e com cobrança do ICMS por substituição tributária") \
    X(csosn202, "202 - Tributada pelo Simples Nacional sem permissão de crédito e com cobrança do ICMS por substituição tributária") \
    X(csosn203, "203 - Isenção do ICMS no Simples Nacional para faixa de receita bruta e com cobrança do ICMS por substituição tributária") \
    X(csosn300, "300 - Imune") \
    X(csosn400, "400 - Não tributada pelo Simples Nacional") \
    X(csosn500, "500 - ICMS cobrado anteriormente por substituição tributária (substituído) ou por antecipação") \
    X(csosn900, "900 - Outros")
BV_ENUM_DECLARE(TpcnCSOSNIcms, BV_ENUM_LIST_TpcnCSOSNIcms)

// pcnConversao
#define BV_ENUM_LIST_TpcnCSTIcms(X) \
    X(cst00, "00 - Tributação normal do ICMS") \
    X(cst10, "10 - Tributada e com cobrança do ICMS por substituição tributária") \
    X(cst20, "20 - Tributação com redução de BC do ICMS") \
    X(cst30, "30 - Isenta ou não tributada e com cobrança do ICMS por substituição tributária") \
    X(cst40, "40 - ICMS isenção") \
    X(cst41, "41 - ICMS não tributado") \
    X(cst45, "45 - ICMS isento, não tributado ou diferido") \
    X(cst50, "50 - ICMS suspensão") \
    X(cst51, "51 - ICMS diferido") \
    X(cst60, "60 - ICMS cobrado anteriormente por substituição tributária") \
    X(cst70, "70 - Com redução de base de cálculo e cobrança do ICMS por substituição tributária") \
    X(cst80, "80 - Responsabilidade do recolhimento do ICMS atribuída ao tomador ou terceiro por substituição tributária") \
    X(cst81, "81 - ICMS devido à outra UF") \
    X(cst90, "90 - ICMS outros") \
    X(cstPart10, "10 - Tributada com partilha do ICMS entre a UF de origem e a UF de destino") \
    X(cstPart90, "90 - Outros, com partilha do ICMS entre a UF de origem e a UF de destino") \
    X(cstRep41, "41 - Não tributada, com repasse do ICMS ST retido anteriormente") \
    X(cstVazio, "") \
    X(cstICMSOutraUF, "90 - ICMS devido a UF de origem da prestacao, quando diferente da UF do emitente") \
    X(cstICMSSN, "90 - Simples Nacional") \
    X(cstRep60, "60 - Cobrado anteriormente por substituição tributária, com repasse do ICMS ST retido anteriormente") \
    X(cst02, "02 - Tributação monofásica própria sobre combustíveis") \
    X(cst15, "15 - Tributação monofásica própria e com responsabilidade pela retenção sobre combustíveis") \
    X(cst53, "53 - Tributação monofásica sobre combustíveis com recolhimento diferido") \
    X(cst61, "61 - Tributação monofásica sobre combustíveis cobrada anteriormente")
BV_ENUM_DECLARE(TpcnCSTIcms, BV_ENUM_LIST_TpcnCSTIcms)

// pcteConversaoCTe
#define BV_ENUM_LIST_TpcteTipoCTe(X) \
    X(tcNormal, "Normal") \
    X(tcComplemento, "Complemento") \
    X(tcAnulacao, "Anulação") \
    X(tcSubstituto, "Substituto") \
    X(tcGTVe, "GTVe")
BV_ENUM_DECLARE(TpcteTipoCTe, BV_ENUM_LIST_TpcteTipoCTe)

// pcteConversaoCTe
#define BV_ENUM_LIST_TpcteTipoServico(X) \
    X(tsNormal, "Normal") \
    X(tsSubcontratacao, "Subcontratação") \
    X(tsRedespacho, "Redespacho") \
    X(tsIntermediario, "Redesp. Intermediário") \
    X(tsMultimodal, "Vinc. Multimodal") \
    X(tsTranspPessoas, "Transp. Pessoas") \
    X(tsTranspValores, "Transp. Valores") \
    X(tsExcessoBagagem, "Excesso Bagagem") \
    X(tsGTV, "GTV")
BV_ENUM_DECLARE(TpcteTipoServico, BV_ENUM_LIST_TpcteTipoServico)

// ACBrNFSeXConversao
#define BV_ENUM_LIST_TnfseCondicaoPagamento(X) \
    X(cpAVista, "À Vista") \
    X(cpNaApresentacao, "Na Apresentação") \
    X(cpAPrazo, "A Prazo") \
    X(cpCartaoCredito, "Cartão de Crédito") \
    X(cpCartaoDebito, "Cartão de Débito")
BV_ENUM_DECLARE(TnfseCondicaoPagamento, BV_ENUM_LIST_TnfseCondicaoPagamento)

// pmdfeConversaoMDFe
#define BV_ENUM_LIST_TRspSegMDFe(X) \
    X(rsEmitente, "Emitente do MDF-e") \
    X(rsTomadorServico, "Contratante do Serviço de Transporte")
BV_ENUM_DECLARE(TRspSegMDFe, BV_ENUM_LIST_TRspSegMDFe)

// pcteConversaoCTe
#define BV_ENUM_LIST_TpcteRspSeg(X) \
    X(rsEmitenteCTe, "Emitente") \
    X(rsTomadorServico, "Tomador Servico")
BV_ENUM_DECLARE(TpcteRspSeg, BV_ENUM_LIST_TpcteRspSeg)

// pcnConversaoNFe (wording of NF-e layout 4.00)
#define BV_ENUM_LIST_TpcnModalidadeFrete(X) \
    X(mfContaEmitente, "0 - Contratação do Frete por conta do Remetente (CIF)") \
    X(mfContaDestinatario, "1 - Contratação do Frete por conta do Destinatário (FOB)") \
    X(mfContaTerceiros, "2 - Contratação do Frete por conta de Terceiros") \
    X(mfProprioRemetente, "3 - Transporte Próprio por conta do Remetente") \
    X(mfProprioDestinatario, "4 - Transporte Próprio por conta do Destinatário") \
    X(mfSemFrete, "9 - Sem Ocorrência de Transporte")
BV_ENUM_DECLARE(TpcnModalidadeFrete, BV_ENUM_LIST_TpcnModalidadeFrete)

// ---------------------------------------------------------------------------------------------
// Fiscal types converted by identifier name only (no display texts).

// pcteConversaoCTe: unit of measure of the cargo (CT-e and MDF-e cUnid 00..05)
#define BV_ENUM_LIST_TUnidMed(X) \
    X(uM3, "") X(uKG, "") X(uTON, "") X(uUNIDADE, "") X(uLITROS, "") X(uMMBTU, "")
BV_ENUM_DECLARE(TUnidMed, BV_ENUM_LIST_TUnidMed)

// pcteConversaoCTe: transport modal of the CT-e (01..06)
#define BV_ENUM_LIST_TpcteModal(X) \
    X(mdRodoviario, "") X(mdAereo, "") X(mdAquaviario, "") X(mdFerroviario, "") X(mdDutoviario, "") \
    X(mdMultimodal, "")
BV_ENUM_DECLARE(TpcteModal, BV_ENUM_LIST_TpcteModal)

// pcnConversao: operation of the NFC-e security code (CSC) administration
#define BV_ENUM_LIST_TpcnIndOperacao(X) \
    X(ioConsultaCSC, "") X(ioNovoCSC, "") X(ioRevogaCSC, "")
BV_ENUM_DECLARE(TpcnIndOperacao, BV_ENUM_LIST_TpcnIndOperacao)

// pcnConversao: event types of the NF-e, CT-e and MDF-e; the first is no event of the layouts
#define BV_ENUM_LIST_TpcnTpEvento(X) \
    X(teNaoMapeado, "") \
    X(teCCe, "") \
    X(teCancelamento, "") \
    X(teCancSubst, "") \
    X(teEPEC, "") \
    X(teEPECNFe, "") \
    X(teEncerramento, "") \
    X(teInclusaoCondutor, "") \
    X(teInclusaoDFe, "") \
    X(tePagamentoOperacao, "") \
    X(teAlteracaoPagtoServMDFe, "") \
    X(teConfirmaServMDFe, "") \
    X(teRegistroMultimodal, "") \
    X(teGTV, "") \
    X(teComprEntregaCTe, "") \
    X(teCancComprEntregaCTe, "") \
    X(teInsucessoEntregaCTe, "") \
    X(teCancInsucessoEntregaCTe, "") \
    X(tePrestDesacordo, "") \
    X(teCancPrestDesacordo, "") \
    X(teComprEntregaNFe, "") \
    X(teCancComprEntregaNFe, "") \
    X(teInsucessoEntregaNFe, "") \
    X(teCancInsucessoEntregaNFe, "") \
    X(teConciliacaoFinanceira, "") \
    X(teCancConciliacaoFinanceira, "") \
    X(teAtorInteressadoNFe, "") \
    X(tePedProrrog1, "") \
    X(tePedProrrog2, "") \
    X(teCanPedProrrog1, "") \
    X(teCanPedProrrog2, "") \
    X(teManifDestConfirmacao, "") \
    X(teManifDestCiencia, "") \
    X(teManifDestDesconhecimento, "") \
    X(teManifDestOperNaoRealizada, "") \
    X(teAverbacaoExportacao, "") \
    X(teInternalizacaoSuframa, "")
BV_ENUM_DECLARE(TpcnTpEvento, BV_ENUM_LIST_TpcnTpEvento)

// pcnConversao: ISSQN apportionment indicator of the SAT receipt
#define BV_ENUM_LIST_TpcnindRatISSQN(X) \
    X(irSim, "") X(irNao, "")
BV_ENUM_DECLARE(TpcnindRatISSQN, BV_ENUM_LIST_TpcnindRatISSQN)

// ACBrNFSeXConversao: nature of the operation (the number after "no" is the layout code)
#define BV_ENUM_LIST_TnfseNaturezaOperacao(X) \
    X(no0, "") X(no1, "") X(no2, "") X(no3, "") X(no4, "") X(no5, "") X(no6, "") X(no50, "")
BV_ENUM_DECLARE(TnfseNaturezaOperacao, BV_ENUM_LIST_TnfseNaturezaOperacao)

// ACBrNFSeXConversao
#define BV_ENUM_LIST_TnfseSimNao(X) \
    X(snSim, "") X(snNao, "")
BV_ENUM_DECLARE(TnfseSimNao, BV_ENUM_LIST_TnfseSimNao)

// ACBrNFSeXConversao
#define BV_ENUM_LIST_TStatusRPS(X) \
    X(srNormal, "") X(srCancelado, "")
BV_ENUM_DECLARE(TStatusRPS, BV_ENUM_LIST_TStatusRPS)

// ACBrNFSeXConversao: who withholds the ISS (1 taker, 2 intermediary)
#define BV_ENUM_LIST_TnfseResponsavelRetencao(X) \
    X(rtTomador, "") X(rtIntermediario, "")
BV_ENUM_DECLARE(TnfseResponsavelRetencao, BV_ENUM_LIST_TnfseResponsavelRetencao)

// ---------------------------------------------------------------------------------------------
// The registered types by group (for code that visits all of them).

#define BV_ENUM_TYPES_WITH_TEXTS(X) \
    X(TBVReportPageType) \
    X(TBVReportCarneModelo) \
    X(TPixPSP) \
    X(TACBrCargaBalModelo) \
    X(TACBrMTerModelo) \
    X(TACBrTipoCobranca) \
    X(TACBrBolLayOut) \
    X(TACBrPixCDAmbiente) \
    X(TpcnIndicadorPagamento) \
    X(TtpIntegra) \
    X(TpcnECFModRef) \
    X(TpcnTipoViaTransp) \
    X(TpcnTipoIntermedio) \
    X(TpcnCRT) \
    X(TpcnRegTribISSQN) \
    X(TpcnindIEDest) \
    X(TpcteTipoRodado) \
    X(TpcteTipoCarroceria) \
    X(TpcteProp) \
    X(TpcnIndicadorTotal) \
    X(TpcnTipoImpressao) \
    X(TpcnTipoEmissao) \
    X(TpcnTipoAmbiente) \
    X(TpcnProcessoEmissao) \
    X(TpcnUnidCarga) \
    X(TpcnUnidTransp) \
    X(TpcnTipoNFe) \
    X(TpcnDestinoOperacao) \
    X(TpcnConsumidorFinal) \
    X(TpcnPresencaComprador) \
    X(TpcnindRegra) \
    X(TIndicador) \
    X(TpcnIndEscala) \
    X(TpcnFinalidadeNFe) \
    X(TindIntermed) \
    X(TindImport) \
    X(TmotRedAdRem) \
    X(TtpFretamento) \
    X(TCRT) \
    X(TTpEmitenteMDFe) \
    X(TTransportadorMDFe) \
    X(TModalMDFe) \
    X(TtpValePed) \
    X(TComp) \
    X(TIndPag) \
    X(TtpAntecip) \
    X(TcategCombVeic) \
    X(TSituacaoTrib) \
    X(TTipoPessoa) \
    X(TTipoDeducao) \
    X(TDeducaoPor) \
    X(TnfseRegimeEspecialTributacao) \
    X(TTipoRPS) \
    X(TnfseSituacaoTributaria) \
    X(TnfseExigibilidadeISS)

#define BV_ENUM_TYPES_DESCRIBED(X) \
    X(TpcnFormaPagamento) \
    X(TpcnBandeiraCartao) \
    X(TpcnCodigoMP) \
    X(TpcnOrigemMercadoria) \
    X(TpcnDeterminacaoBaseIcms) \
    X(TpcnDeterminacaoBaseIcmsST) \
    X(TpcnCstIpi) \
    X(TpcnCstPis) \
    X(TpcnCstCofins) \
    X(TpcnindISS) \
    X(TpcnTipoOperacao) \
    X(TpcnCondicaoVeiculo) \
    X(TpcnTipoArma) \
    X(TpcnMotivoDesoneracaoICMS) \
    X(TpcnindIncentivo) \
    X(TpcnCSOSNIcms) \
    X(TpcnCSTIcms) \
    X(TpcteTipoCTe) \
    X(TpcteTipoServico) \
    X(TnfseCondicaoPagamento) \
    X(TRspSegMDFe) \
    X(TpcteRspSeg) \
    X(TpcnModalidadeFrete)

#define BV_ENUM_TYPES_NAMES_ONLY(X) \
    X(TUnidMed) \
    X(TpcteModal) \
    X(TpcnIndOperacao) \
    X(TpcnTpEvento) \
    X(TpcnindRatISSQN) \
    X(TnfseNaturezaOperacao) \
    X(TnfseSimNao) \
    X(TStatusRPS) \
    X(TnfseResponsavelRetencao)
