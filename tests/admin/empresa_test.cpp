// Company rules that need no database: sharing levels by name and module, the certificate
// settings file name, and the report header copy a thread may keep for itself.
#include "testsupport.h"

#include "libReportHeader.h"
#include "uniDataEmpresa.h"
#include "uniSegmentos.h"

#include <thread>

TEST(EmpresaRules, SharingLevels)
{
    // Letter case and surrounding blanks are ignored; an empty name and a bare "itemparcial" give
    // 1, like "itemIsolado", while "itemParcial1" to "itemParcial3" give 2 to 4 and "itemTotal"
    // gives 5.
    const struct { const char* name; int n; } levels[] = {
        {"itemIsolado", 1}, {"", 1}, {"itemparcial", 1}, {"itemParcial1", 2}, {"ITEMPARCIAL2", 3},
        {"itemParcial3", 4}, {"itemTotal", 5}, {"ITEMTOTAL", 5}, {" itemTotal ", 5},
    };
    for (const auto& l : levels) EXPECT_EQ(CompartilhaNivelNumero(QLatin1String(l.name)), l.n) << l.name;

    // Module names match only as written: "venda" falls back to "itemIsolado", while "VENDA" gives
    // "itemTotal".
    const struct { const char* module; const char* level; } modules[] = {
        {"PESSOA", "itemParcial1"}, {"FROTACUSTO", "itemParcial1"}, {"PONTO", "itemParcial2"},
        {"PESSOAEQUIPAMENTO", "itemParcial3"}, {"VENDA", "itemTotal"}, {"FESTA", "itemTotal"},
        {"EMPRESA", "itemIsolado"}, {"USUARIO", "itemIsolado"}, {"venda", "itemIsolado"},
    };
    for (const auto& m : modules) EXPECT_EQ(CompartilhaNivelRequerido(QLatin1String(m.module)), QLatin1String(m.level)) << m.module;

    // The current segment is program-wide, so it is saved here and restored at the end.
    const TGestaoSegmento saved = SegmentoAtual();
    SetSegmentoAtual(gsComercio);
    // PESSOA's extra clause depends on the segment: present in gsComercio, empty in gsCobrancas.
    EXPECT_EQ(CompartilhaSQLExtra(QStringLiteral("PESSOA")), QStringLiteral("OR PES_IDINTERNO IS NOT NULL"));
    SetSegmentoAtual(gsCobrancas);
    EXPECT_EQ(CompartilhaSQLExtra(QStringLiteral("PESSOA")), QString());
    EXPECT_EQ(CompartilhaSQLExtra(QStringLiteral("FUNCIONARIO")), QStringLiteral("OR FUN_IDINTERNO IS NOT NULL"));
    EXPECT_EQ(CompartilhaSQLExtra(QStringLiteral("FORMAPAGA")), QStringLiteral("OR FOR_IDINTERNO IS NOT NULL"));
    EXPECT_EQ(CompartilhaSQLExtra(QStringLiteral("VENDA")), QString());
    SetSegmentoAtual(saved);
}

TEST(EmpresaRules, CertificateFileNameKeepsDigitsAndCapitals)
{
    // Only digits and capitals are kept: "11.222.333/0001-81" becomes "11222333000181",
    // "../../etc/passwd" keeps nothing and falls back to the default name, and "..\\X1" keeps
    // "X1".
    const struct { const char* cnpj; const char* file; } cases[] = {
        {"11222333000181", "cert_11222333000181.ini"},
        {"11.222.333/0001-81", "cert_11222333000181.ini"},
        {"12ABC34501DE35", "cert_12ABC34501DE35.ini"},
        {"../../etc/passwd", "certificado.ini"},
        {"..\\X1", "cert_X1.ini"},
        {"", "certificado.ini"},
    };
    for (const auto& c : cases) EXPECT_EQ(EmpresaCertFileName(QLatin1String(c.cnpj)), QLatin1String(c.file)) << c.cnpj;
}

TEST(EmpresaRules, ThreadKeepsItsOwnReportHeader)
{
    TBVReportHeaderValues program;
    program.ReportHeader1 = QStringLiteral("PROGRAMA");
    SetReportHeaderValues(program);
    QString seenInThread, seenAfterClear;
    // The thread's own header is seen only in that thread until it is cleared, then the
    // program-wide value shows again; the main thread never sees it.
    std::thread t([&] {
        TBVReportHeaderValues own;
        own.ReportHeader1 = QStringLiteral("SERVICO");
        SetThreadReportHeaderValues(own);
        seenInThread = ReportHeaderValues().ReportHeader1;
        ClearThreadReportHeaderValues();
        seenAfterClear = ReportHeaderValues().ReportHeader1;
    });
    t.join();
    EXPECT_EQ(seenInThread, QStringLiteral("SERVICO"));
    EXPECT_EQ(seenAfterClear, QStringLiteral("PROGRAMA"));
    EXPECT_EQ(ReportHeaderValues().ReportHeader1, QStringLiteral("PROGRAMA"));
    // Clears the program-wide header so later tests start without it.
    ClearReportHeaderValues();
}
