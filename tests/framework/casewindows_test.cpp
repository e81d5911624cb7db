// The widget-free parts of the record windows: row geometry, hints, the grid layout arithmetic,
// the export cells, the title-click order and the summary kinds.
#include "testsupport.h"

#include "libCase.h"
#include "libCaseFormView.h"
#include "libPopGrid.h"

// At width 800 the shares 50, 25 and 25 give lefts 0, 400 and 600. Each width is its share less 6:
// 400 - 6 = 394 and 200 - 6 = 194.
TEST(CaseWindowsPure, ThreeFieldsShareARowByTheirPercentages)
{
    TCaseForm m;
    for (int p : {50, 25, 25}) {
        TCaseField* f = m.AddField();
        f->FIELDTYPE = cftText;
        f->WINDOWPERCENT = p;
        f->OPTIONS.Include(cfoShowInInput);
    }
    EXPECT_EQ(m.Fields[0]->GetControlLeft(800), 0);
    EXPECT_EQ(m.Fields[1]->GetControlLeft(800), 400);
    EXPECT_EQ(m.Fields[2]->GetControlLeft(800), 600);
    EXPECT_EQ(m.Fields[0]->GetControlWidth(800), 394);
    EXPECT_EQ(m.Fields[1]->GetControlWidth(800), 194);
    EXPECT_EQ(m.Fields[2]->GetControlWidth(800), 194);
    // The first field opens the row; the third continues it and so breaks no line.
    EXPECT_TRUE(m.Fields[0]->GetControlInputLineBreak());
    EXPECT_FALSE(m.Fields[2]->GetControlInputLineBreak());
    // A field of 0 % is a whole row.
    TCaseField* whole = m.AddField();
    whole->OPTIONS.Include(cfoShowInInput);
    // Positions are recomputed after the new field. With WINDOWPERCENT 0 it gets the whole 800
    // less 6, which is 794, on a line of its own.
    m.RecalcControlPos();
    EXPECT_EQ(whole->GetControlWidth(800), 794);
    EXPECT_TRUE(whole->GetControlInputLineBreak());
}

TEST(CaseWindowsPure, HintsFollowOptionsAndType)
{
    TCaseForm m;
    m.FORMNAME = QStringLiteral("Clientes");
    TCaseField* n = m.AddField();
    n->FIELDTYPE = cftNumeric;
    n->OPTIONS.Include(cfoRequired);
    // With no HINT of its own, only the required sentence is left, keeping its leading space.
    EXPECT_EQ(n->GetHint(), QStringLiteral(" Este campo deve ser preenchido obrigatoriamente."));
    TCaseField* h = m.AddField();
    h->FIELDTYPE = cftNumeric;
    // [formname] is replaced by FORMNAME, then a period closes the hint before the read-only
    // sentence.
    h->HINT = QStringLiteral("Código do [formname]");
    h->OPTIONS.Include(cfoReadOnly);
    EXPECT_EQ(h->GetHint(), QStringLiteral("Código do Clientes. Este campo não pode ser alterado no cadastro, somente para visualização."));
    TCaseField* l = m.AddField();
    l->FIELDTYPE = cftLookup;
    l->DISPLAYNAME = QStringLiteral("Cidade");
    EXPECT_EQ(l->GetHint(), QString());   // no key: no key sentence
    l->LISTFIELDKEY = QStringLiteral("CID_UUID");
    // Once a key is set, the hint ends with the search sentence naming DISPLAYNAME.
    EXPECT_TRUE(l->GetHint().endsWith(QStringLiteral("\"+\" para localizar um Cidade.")));
}

TEST(CaseWindowsPure, VisibleColumnsFillTheGrid)
{
    // Visible widths are scaled to fill the grid. 100 each of 1000 is 333.33, so the first column
    // takes the leftover and the sum is 1000. Likewise 978 over 100, 200 and 300 gives 163, 326
    // and 489, which sum to 978.
    EXPECT_EQ(PopGridAdjustWidths({100, 100, 100}, {true, true, true}, 1000), QList<int>({334, 333, 333}));
    EXPECT_EQ(PopGridAdjustWidths({100, 200, 300}, {true, true, true}, 978), QList<int>({163, 326, 489}));
    // Already filling: unchanged, hidden ones too.
    EXPECT_EQ(PopGridAdjustWidths({500, 77, 500}, {true, false, true}, 1000), QList<int>({500, 77, 500}));
    // All-zero widths have nothing to scale and stay 0.
    EXPECT_EQ(PopGridAdjustWidths({0, 0}, {true, true}, 1000), QList<int>({0, 0}));
}

TEST(CaseWindowsPure, ExportCells)
{
    EXPECT_EQ(PopGridXmlText(QStringLiteral("a<b & c>")), QStringLiteral("a&lt;b &amp; c&gt;"));
    // Each cell ends with the ';' separator. It is quoted only when it holds ';', a quote or a
    // line break, with inner quotes doubled; '&' is left as it is.
    EXPECT_EQ(PopGridCsvCell(QStringLiteral("plain & simple")), QStringLiteral("plain & simple;"));
    EXPECT_EQ(PopGridCsvCell(QStringLiteral("a;b")), QStringLiteral("\"a;b\";"));
    EXPECT_EQ(PopGridCsvCell(QStringLiteral("say \"hi\"")), QStringLiteral("\"say \"\"hi\"\"\";"));
    EXPECT_EQ(PopGridCsvCell(QStringLiteral("line\r\nbreak")), QStringLiteral("\"line\r\nbreak\";"));
}

TEST(CaseWindowsPure, TitleClicksAlternateTheOrder)
{
    QString order;
    order = CaseTitleClickOrder(order, QStringLiteral("NOME"));
    EXPECT_EQ(order, QStringLiteral("ORDER BY NOME"));
    order = CaseTitleClickOrder(order, QStringLiteral("NOME"));
    EXPECT_EQ(order, QStringLiteral("ORDER BY NOME DESC"));
    order = CaseTitleClickOrder(order, QStringLiteral("NOME"));
    EXPECT_EQ(order, QStringLiteral("ORDER BY NOME"));
    // Clicking another column starts it ascending, whatever the previous direction.
    EXPECT_EQ(CaseTitleClickOrder(QStringLiteral("ORDER BY NOME DESC"), QStringLiteral("CODIGO")), QStringLiteral("ORDER BY CODIGO"));
}

TEST(CaseWindowsPure, SummaryKinds)
{
    // Function names match regardless of case or spaces. An expression opening with MAX counts as
    // 5, and a plain column is 0.
    const std::pair<const char*, int> cases[] = {{"SUM(X)", 2}, {"count (X)", 1}, {"MAX(X) - MIN(X)", 5}, {"AVG( X )", 3},
                                                 {"min(X)", 4}, {"X", 0}};
    for (const auto& [text, kind] : cases) EXPECT_EQ(CaseSummaryKind(QString::fromUtf8(text)), kind) << text;
}

TEST(CaseWindowsPure, OpenArgument)
{
    // The value after "abrir=" is returned from whichever argument holds it; no such argument
    // gives an empty string.
    EXPECT_EQ(CaseOpenArgument({QStringLiteral("DELAY=1"), QStringLiteral("abrir=TES")}), QStringLiteral("TES"));
    EXPECT_EQ(CaseOpenArgument({QStringLiteral("PDV")}), QString());
}
