#pragma once
// Business segments: the kind of business of the logged company decides which modules, fields,
// actions, reports, searches and sub-details exist. The current segment is set at login; every
// feature asks its own segment test (each test is a separate function even where two answer
// alike, so one can change without the others).
#include "libCaseTypes.h"
#include "libEnum.h"

#include <QString>
#include <QStringList>

class TCaseForm;

#define BV_ENUM_LIST_TGestaoSegmento(X) \
    X(gsCasaNoturna, "BARES E CASAS NOTURNAS") \
    X(gsCobrancas, "GESTÃO DE DÍVIDAS E COBRANÇAS") \
    X(gsComercio, "LOJAS E COMÉRCIOS EM GERAL") \
    X(gsConfeitaria, "CONFEITARIAS E BUFFET") \
    X(gsDistribuidora, "ADEGAS E DISTRIBUIDORAS") \
    X(gsFretamento, "FRETAMENTO DE VANS E ÔNIBUS") \
    X(gsFrota, "GESTÃO DE FROTA") \
    X(gsImobiliaria, "IMOBILIÁRIAS") \
    X(gsLanchonete, "LANCHONETES E RESTAURANTES") \
    X(gsLocacao, "VENDA E LOCAÇÃO DE EQUIPAMENTOS") \
    X(gsLojaInformatica, "LOJAS DE INFORMÁTICA") \
    X(gsMensalidades, "CONTROLE DE MENSALIDADES") \
    X(gsOficina, "MECÂNICAS E OFICINAS") \
    X(gsPadaria, "PADARIAS E LANCHONETES") \
    X(gsPizzaria, "PIZZARIAS") \
    X(gsPonto, "CONTROLE DE PONTO") \
    X(gsServicos, "ASSISTÊNCIAS TÉCNICAS") \
    X(gsVidracaria, "VIDRAÇARIAS")
BV_ENUM_DECLARE(TGestaoSegmento, BV_ENUM_LIST_TGestaoSegmento)
using enum TGestaoSegmento;

// The current segment (gsCasaNoturna until the first login sets it).
TGestaoSegmento SegmentoAtual();
void SetSegmentoAtual(TGestaoSegmento segmento);
// The segment of a stored identifier name ("gsPizzaria", letter case ignored); gsCasaNoturna for
// an empty or unknown name.
TGestaoSegmento SegmentoFromName(const QString& identifierName);
// Login: SetSegmentoAtual(SegmentoFromName(EMP_SEGMENTO)).
void SetSegmentoAtualNome(const QString& identifierName);

// Display names.
QString seg_nome(int numero);
// The number whose display name equals the text exactly; 2 (gsComercio) when none does.
int seg_nomeindex(const QString& displayName);
// The identifier name of seg_nomeindex's answer.
QString seg_nomeident(const QString& displayName);

// The segment tests (read SegmentoAtual).
bool seg_alimentacao();
bool seg_balanca();
bool seg_vendas();
bool seg_cfe();
bool seg_mdfe();
bool seg_sintegra();
bool seg_sped();
bool seg_comissao();
bool seg_nfe();
bool seg_estoque();
bool seg_pessoainterna();
bool seg_formaimpressao();
bool seg_credito();
bool seg_contratos();
bool seg_nfse();
bool seg_boleto();
bool seg_pessoas();
bool seg_financeiro();
bool seg_formapaga();
bool seg_estatisticas();
bool seg_etiquetas();
bool seg_salario();
bool seg_gaveta();
bool seg_hardware();
bool seg_todos();
bool seg_cobrancas();
bool seg_festa();
bool seg_cte();
bool seg_fretamento();
bool seg_frota();
bool seg_imobiliaria();
bool seg_locacao();
bool seg_mensalidades();
bool seg_oficina();
bool seg_pizzaria();
bool seg_ponto();
bool seg_vidracaria();
bool seg_ordemservico();
bool seg_repasse();
bool seg_fiscal();
bool seg_dfe();
bool seg_ibpt();

// Whether the main-window module with this number (75 to 98) exists in the current segment.
bool seg_letra(int numero);
// The word for the customer's serviced object: "veículo" in workshops, else "equipamento".
QString seg_equipamento();
// The eighteen display names in alphabetical order (the list the segment prompt shows).
QStringList seg_nomesordenados();
// Asks the segment of a new database ("Criar Nova Empresa"); its identifier name, empty when
// cancelled.
QString seg_selecionar();

// Applies the current segment to one record module (its Enabled flag and the items the segment
// table lists for its ID). Modules without an entry keep their flags.
void seg_applycase(TCaseForm* module);

// Item switches; an ID the module does not have is ignored.
void seg_fieldactive(TCaseForm* module, const QString& id, bool value);
void seg_fieldcaption(TCaseForm* module, const QString& id, const QString& caption);
void seg_fieldoptions(TCaseForm* module, const QString& id, const TCaseFieldOptions& options);
void seg_actionactive(TCaseForm* module, const QString& id, bool value);
void seg_reportactive(TCaseForm* module, const QString& id, bool value);
void seg_searchactive(TCaseForm* module, const QString& id, bool value);
void seg_subdetailactive(TCaseForm* module, const QString& id, bool value);

// Developer mode ("dev.ini" in the settings folder); used by the segment table.
bool SegmentoDevMode();
