/*
 * Keeps the current business segment as one process-wide number and answers every segment test
 * from it. Each seg_* test reads that number and checks a bit mask, an equality or a mix of other
 * tests, so SetSegmentoAtual changes every answer at once with no other state to reset. The
 * display-name functions map between enum numbers, translated names and identifier names through
 * the enum helper registered here. The item switches find a module's field, action, report, search
 * or sub-detail by ID and set its flag, calling Finish on the module's input or search window
 * after some changes; the segment table drives them.
 */
#include "uniSegmentos.h"

#include "libCase.h"
#include "libDialogs.h"
#include "libfiles.h"
#include "libtrace.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>

// Registers TGestaoSegmento with the enum helper, so that StringToEnum, EnumToString,
// EnumToTranslated and Count below work on it.
BV_ENUM_REGISTER(TGestaoSegmento, BV_ENUM_LIST_TGestaoSegmento, TBVEnumTextKind::Texts)

namespace {
// Held as the enum's number in an atomic, so a read and a write from different threads never see a
// half-written value; 0 is the first segment of the list.
std::atomic<int> segmentoAtual{0};

int atual() { return segmentoAtual.load(); }
// True when bit n of the mask is set, n being the current segment number; the numbers run from 0
// to 17, well inside the width of unsigned.
bool inMask(unsigned mask) { return (mask >> atual()) & 1u; }
bool is(TGestaoSegmento s) { return atual() == int(s); }
bool notPonto() { return !is(gsPonto); }
} // namespace

TGestaoSegmento SegmentoAtual() { return TGestaoSegmento(atual()); }

void SetSegmentoAtual(TGestaoSegmento segmento) { segmentoAtual.store(int(segmento)); }

TGestaoSegmento SegmentoFromName(const QString& identifierName)
{
    // Surrounding spaces of the stored name are removed before the lookup, so " gsPizzaria " still
    // finds gsPizzaria.
    return TBVEnumHelper<TGestaoSegmento>::StringToEnum(identifierName.trimmed());
}

void SetSegmentoAtualNome(const QString& identifierName) { SetSegmentoAtual(SegmentoFromName(identifierName)); }

QString seg_nome(int numero)
{
    // A number outside 0 to Count()-1 gives an empty text instead of a cast to a value the enum
    // does not have.
    if (numero < 0 || numero >= TBVEnumHelper<TGestaoSegmento>::Count()) return QString();
    return TBVEnumHelper<TGestaoSegmento>::EnumToTranslated(TGestaoSegmento(numero));
}

int seg_nomeindex(const QString& displayName)
{
    // Compares against each translated name in enum order, exactly and with letter case, and the
    // first match wins.
    for (int i = 0; i < TBVEnumHelper<TGestaoSegmento>::Count(); ++i)
        if (seg_nome(i) == displayName) return i;
    return int(gsComercio);
}

QString seg_nomeident(const QString& displayName)
{
    // An unknown display name goes through seg_nomeindex's fallback, so it gives the identifier of
    // gsComercio rather than an empty text.
    return TBVEnumHelper<TGestaoSegmento>::EnumToString(TGestaoSegmento(seg_nomeindex(displayName)));
}

// Masks: bit n is segment number n (bit 0 = gsCasaNoturna).
bool seg_alimentacao() { return inMask(0x6109); }
// Example: 0x6109 in seg_alimentacao is bits 0, 3, 8, 13 and 14 (gsCasaNoturna, gsConfeitaria,
// gsLanchonete, gsPadaria, gsPizzaria); 0x610D here adds bit 2, so the scale test also holds for
// gsComercio.
bool seg_balanca() { return inMask(0x610D); }
// The same mask serves cfe, mdfe, sintegra and sped; 0x3773D below adds bit 5 (gsFretamento) and
// 0x3777D adds bit 6 (gsFrota) as well.
bool seg_vendas() { return inMask(0x3771D); }
bool seg_cfe() { return inMask(0x3771D); }
bool seg_mdfe() { return inMask(0x3771D); }
bool seg_sintegra() { return inMask(0x3771D); }
bool seg_sped() { return inMask(0x3771D); }
bool seg_comissao() { return inMask(0x3773D); }
bool seg_nfe() { return inMask(0x3773D); }
bool seg_estoque() { return inMask(0x3777D); }
bool seg_pessoainterna() { return inMask(0x3777D); }
bool seg_formaimpressao() { return inMask(0x3777D); }
bool seg_credito() { return inMask(0x3777D); }
bool seg_contratos() { return inMask(0x11CA2); }
bool seg_nfse() { return inMask(0x11480); }
// Every test from here to seg_gaveta holds in each segment except gsPonto.
bool seg_boleto() { return notPonto(); }
bool seg_pessoas() { return notPonto(); }
bool seg_financeiro() { return notPonto(); }
bool seg_formapaga() { return notPonto(); }
bool seg_estatisticas() { return notPonto(); }
bool seg_etiquetas() { return notPonto(); }
bool seg_salario() { return notPonto(); }
bool seg_gaveta() { return notPonto(); }
// seg_gaveta already holds outside gsPonto and bit 15 (gsPonto) is clear in seg_balanca's mask, so
// this answers the same as notPonto.
bool seg_hardware() { return seg_gaveta() || seg_balanca(); }
bool seg_todos() { return true; }
bool seg_cobrancas() { return is(gsCobrancas); }
bool seg_festa() { return is(gsConfeitaria); }
bool seg_cte() { return is(gsFretamento); }
bool seg_fretamento() { return is(gsFretamento); }
bool seg_frota() { return is(gsFretamento) || is(gsFrota); }
bool seg_imobiliaria() { return is(gsImobiliaria); }
bool seg_locacao() { return is(gsLocacao); }
bool seg_mensalidades() { return is(gsMensalidades); }
bool seg_oficina() { return is(gsOficina); }
bool seg_pizzaria() { return is(gsPizzaria); }
bool seg_ponto() { return is(gsPonto); }
bool seg_vidracaria() { return is(gsVidracaria); }
bool seg_ordemservico() { return is(gsLojaInformatica) || is(gsOficina) || is(gsServicos); }
bool seg_repasse() { return is(gsCobrancas) || is(gsImobiliaria); }
// seg_dfe below is the same expression; seg_ibpt leaves out seg_mdfe.
bool seg_fiscal() { return seg_nfse() || seg_nfe() || seg_mdfe() || seg_cte() || seg_cfe(); }
bool seg_dfe() { return seg_nfse() || seg_nfe() || seg_mdfe() || seg_cte() || seg_cfe(); }
bool seg_ibpt() { return seg_nfe() || seg_nfse() || seg_cfe() || seg_cte(); }

// Numbers from 75 to 98 that the switch does not list (86 and 95) give false, and so does any
// number outside that range.
bool seg_letra(int numero)
{
    switch (numero) {
    case 75: return seg_pessoas();
    case 76: return seg_financeiro();
    case 77: return seg_fiscal();
    case 78:
    case 79: return seg_vendas();
    case 80: return seg_estatisticas();
    case 81: return seg_todos();
    case 82:
    case 83:
    case 84:
    case 97: return seg_ponto();
    case 85:
    case 90: return seg_imobiliaria();
    case 87: return seg_ordemservico();
    case 88:
    case 89: return seg_contratos();
    case 91:
    case 92: return seg_fretamento();
    case 93: return seg_locacao();
    case 94:
    case 96: return seg_frota();
    case 98: return seg_festa();
    default: return false;
    }
}

QString seg_equipamento()
{
    return seg_oficina() ? QStringLiteral("veículo") : QStringLiteral("equipamento");
}

QStringList seg_nomesordenados()
{
    QStringList nomes;
    for (int i = 0; i < TBVEnumHelper<TGestaoSegmento>::Count(); ++i) nomes << seg_nome(i);
    // Sorted as plain texts by QString's operator<, which compares code units, not by locale
    // rules, so accented names order by their code values.
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

QString seg_selecionar()
{
    return guardedNoDepth(QString(), [&] {
        const QStringList nomes = seg_nomesordenados();
        QStringList idents;
        // Each identifier is made from the sorted name at the same position, so the two ';'-joined
        // lists stay aligned and the dialog can give back the identifier of the chosen name.
        for (const QString& n : nomes) idents << seg_nomeident(n);
        QString escolhido;
        if (!DialogInputComboLookup(QStringLiteral("Criar Nova Empresa"), QStringLiteral("Selecione o Segmento:"),
                                    QString(), nomes.join(QLatin1Char(';')), idents.join(QLatin1Char(';')), escolhido))
            return QString();
        return escolhido;
    });
}

bool SegmentoDevMode()
{
    // Checked on every call by the file's existence, so creating or deleting dev.ini takes effect
    // the next time a test reads it.
    return QFileInfo::exists(FileDirConfigura() + QStringLiteral("dev.ini"));
}

// ---------------------------------------------------------------------------------------------
// Item switches.

namespace {
void finishInput(TCaseForm* m)
{
    // Modules with no input or search object are skipped.
    if (m->Input) m->Input->Finish();
}
void finishSearch(TCaseForm* m)
{
    if (m->Search) m->Search->Finish();
}
// Lookup without starting the module (FindByID starts it; the switches run on started modules).
template <class List, class IdOf>
auto* findItem(List& list, const QString& id, IdOf idOf)
{
    // Compares IDs exactly, letter case included, and returns the first match; a module with no
    // item of that ID gives a null pointer.
    for (auto& item : list)
        if (idOf(*item) == id) return item.get();
    // The typed null lets auto deduce one return type for both exits: a pointer to the list's
    // element type.
    return static_cast<typename List::value_type::element_type*>(nullptr);
}
auto plainID = [](const auto& item) { return item.ID; };
} // namespace

void seg_fieldactive(TCaseForm* module, const QString& id, bool value)
{
    guardedNoDepth([&] {
        if (!module) return;
        // Fields are matched through GetID(), while the other item kinds use their plain ID member
        // (plainID).
        TCaseField* f = findItem(module->Fields, id, [](const TCaseField& x) { return x.GetID(); });
        if (!f) return;
        // The windows are finished only when GetActive() answers differently after the change;
        // SetActive is skipped when the Active member already holds the value, and a change of
        // Active that leaves GetActive() as it was finishes nothing.
        const bool before = f->GetActive();
        if (f->Active != value) f->SetActive(value);
        if (f->GetActive() != before) {
            finishInput(module);
            finishSearch(module);
        }
    });
}

void seg_fieldcaption(TCaseForm* module, const QString& id, const QString& caption)
{
    guardedNoDepth([&] {
        if (!module) return;
        // Only DISPLAYNAME is written; neither window is finished.
        if (TCaseField* f = findItem(module->Fields, id, [](const TCaseField& x) { return x.GetID(); }))
            f->DISPLAYNAME = caption;
    });
}

void seg_fieldoptions(TCaseForm* module, const QString& id, const TCaseFieldOptions& options)
{
    guardedNoDepth([&] {
        if (!module) return;
        if (TCaseField* f = findItem(module->Fields, id, [](const TCaseField& x) { return x.GetID(); }))
            f->SetOptions(options);
    });
}

void seg_actionactive(TCaseForm* module, const QString& id, bool value)
{
    guardedNoDepth([&] {
        if (!module) return;
        TCaseAction* a = findItem(module->Actions, id, plainID);
        // An unchanged flag returns early, so only a real change finishes the input window; the
        // search window is left alone for actions.
        if (!a || a->Active == value) return;
        a->Active = value;
        finishInput(module);
    });
}

void seg_reportactive(TCaseForm* module, const QString& id, bool value)
{
    guardedNoDepth([&] {
        if (!module) return;
        // Reports, and searches below, are switched without finishing any window.
        if (TCaseReport* r = findItem(module->Reports, id, plainID)) r->Active = value;
    });
}

void seg_searchactive(TCaseForm* module, const QString& id, bool value)
{
    guardedNoDepth([&] {
        if (!module) return;
        if (TCaseSearch* s = findItem(module->Searches, id, plainID)) s->Active = value;
    });
}

void seg_subdetailactive(TCaseForm* module, const QString& id, bool value)
{
    guardedNoDepth([&] {
        if (!module) return;
        TCaseSubdetail* s = findItem(module->Subdetails, id, plainID);
        // As with actions, only a real change counts, but a sub-detail change finishes both the
        // input and the search window.
        if (!s || s->Active == value) return;
        s->Active = value;
        finishInput(module);
        finishSearch(module);
    });
}

// seg_applycase lives with the segment table (uniSegmentosTabela.cpp).
