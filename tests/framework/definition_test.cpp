/*
 * Tests how case-form XML definitions are read and how TCaseForm modules built from them behave.
 * kUpper is parsed directly by DefinitionTest, and CaseModuleTest writes it to
 * Estrutura/cliente.xml so that modules can find it by file name. Each fixture clears the
 * definition cache in SetUp, so no test reuses a definition parsed by an earlier one. Parse
 * results carry an Error text and a Definition. The tests cover element-name case, option and
 * enumeration parsing, the rules for reading lists and values, module start and copying, keys,
 * lookups, links, event marks, visibility, layout and the text conversions for display and
 * storage.
 */
#include "caseevents.h"
#include "libCase.h"
#include "libCaseDefinition.h"
#include "testsupport.h"
#include "libformat.h"

namespace {

// One definition that exercises the readers: [#...#] markers in text, a CDATA value with a real
// line break, options with and without a trailing ';', an upper-case option name, an unknown field
// type and an empty BOOLFORMAT.
const char* kUpper = R"(<?xml version="1.0" encoding="UTF-8"?>
<FORM>
  <FORMNAME>Clientes</FORMNAME>
  <ID>CLI</ID>
  <KEYFIELD>CLI_UUID</KEYFIELD>
  <TABLENAME>CLIENTE</TABLENAME>
  <SQL>SELECT * FROM CLIENTE WHERE CLI_ATIVO = 1</SQL>
  <OPTIONS>cfooShowMinimize;cfooDisableInput;</OPTIONS>
  <VISIBLEBUTTONS>cfbInsert;cfbDelete;</VISIBLEBUTTONS>
  <FIELDLIST>
    <ITEM>
      <FIELDNAME>CLI_NOME</FIELDNAME>
      <DISPLAYNAME>Nome</DISPLAYNAME>
      <FIELDTYPE>cftText</FIELDTYPE>
      <OPTIONS>cfoShowInInput;cfoRequired</OPTIONS>
      <HINT>a[#LB#]b</HINT>
      <DEFAULTVALUE>a[#MENOR#]b[#MAIOR#]c</DEFAULTVALUE>
      <WIDTH>150</WIDTH>
    </ITEM>
    <ITEM>
      <FIELDNAME>CLI_SITUACAO</FIELDNAME>
      <FIELDTYPE>cftLookup</FIELDTYPE>
      <OPTIONS>CFOSHOWINGRID;cfoReadOnly;</OPTIONS>
      <LISTITEMS>Ativo[#LB#]Bloqueado</LISTITEMS>
      <LISTVALUES><![CDATA[A
B]]></LISTVALUES>
      <LISTFORCESELECTEDRECORD>false</LISTFORCESELECTEDRECORD>
      <LISTSQL>SELECT X FROM Y</LISTSQL>
    </ITEM>
    <ITEM>
      <FIELDNAME>CLI_FLAG</FIELDNAME>
      <FIELDTYPE>cftTexto</FIELDTYPE>
      <BOOLFORMAT></BOOLFORMAT>
      <OPTIONS>cfoShowInGridDefault;</OPTIONS>
    </ITEM>
  </FIELDLIST>
  <SEARCHLIST>
    <ITEM><ID>S1</ID><SQL>WHERE CLI_ATIVO = 1</SQL><SEARCHTYPE>cstAlert</SEARCHTYPE></ITEM>
  </SEARCHLIST>
  <GRIDCOLORLIST>
    <ITEM><ID>G1</ID><COLORTYPE>cgcRed</COLORTYPE><CONDITION>[CLI_ATIVO] = 0</CONDITION></ITEM>
  </GRIDCOLORLIST>
  <SUBDETAILLIST>
    <ITEM><ID>CLIEND</ID><DETAILFIELD>CLI_UUID</DETAILFIELD></ITEM>
  </SUBDETAILLIST>
</FORM>
)";

} // namespace

class DefinitionTest : public MercatorTest {
protected:
    void SetUp() override
    {
        MercatorTest::SetUp();
        CaseDefinitionClearCache();
    }
};

TEST_F(DefinitionTest, LowerCaseNamesReadLikeCapitals)
{
    // The loop lowers only element names. A name starts at '<' and ends at a space or '>', so
    // '</X' closing tags are lowered as well. It skips '<![CDATA[' and '<?' so that the CDATA
    // content and the XML declaration stay as written, and text between tags is copied unchanged.
    const QByteArray upper(kUpper);
    // Lower-case every element name (tags only).
    QByteArray lower;
    bool inTag = false, inName = false;
    for (int i = 0; i < upper.size(); ++i) {
        const char c = upper[i];
        if (c == '<' && upper.mid(i, 9) != "<![CDATA[" && upper.mid(i, 2) != "<?") { inTag = inName = true; lower += c; continue; }
        if (inTag && (c == ' ' || c == '>')) inName = false;
        if (c == '>') inTag = false;
        lower += inName ? char(QChar(QLatin1Char(c)).toLower().toLatin1()) : c;
    }
    // Guards against a converter that changed nothing, which would let the comparison pass
    // trivially.
    ASSERT_NE(lower, upper);
    const auto a = CaseDefinitionParse(upper);
    const auto b = CaseDefinitionParse(lower);
    ASSERT_TRUE(a.Error.isEmpty()) << a.Error.toStdString();
    ASSERT_TRUE(b.Error.isEmpty()) << b.Error.toStdString();
    ASSERT_EQ(a.Definition->Fields.size(), 3u);
    ASSERT_EQ(b.Definition->Fields.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const auto& x = a.Definition->Fields[i];
        const auto& y = b.Definition->Fields[i];
        EXPECT_EQ(x.FIELDNAME, y.FIELDNAME);
        EXPECT_EQ(x.OPTIONS, y.OPTIONS);
        EXPECT_EQ(x.LISTITEMS, y.LISTITEMS);
        EXPECT_EQ(x.LISTVALUES, y.LISTVALUES);
        EXPECT_EQ(x.FIELDTYPE, y.FIELDTYPE);
    }
    // The value is still "Clientes" in the lowered copy because only element names were changed.
    EXPECT_EQ(b.Definition->FORMNAME, QStringLiteral("Clientes"));
    EXPECT_EQ(b.Definition->VISIBLEBUTTONS, a.Definition->VISIBLEBUTTONS);
}

TEST_F(DefinitionTest, ValuesOptionsAndEnumerations)
{
    const auto r = CaseDefinitionParse(QByteArray(kUpper));
    ASSERT_TRUE(r.Error.isEmpty());
    const TCaseFormDef& d = *r.Definition;
    const auto& nome = d.Fields[0];
    // [#LB#] is read as CR LF, and [#MENOR#] and [#MAIOR#] are read as '<' and '>'.
    EXPECT_EQ(nome.HINT, QStringLiteral("a\r\nb"));
    EXPECT_EQ(nome.DEFAULTVALUE, QStringLiteral("a<b>c"));
    EXPECT_TRUE(nome.OPTIONS.Has(cfoShowInInput));
    EXPECT_FALSE(nome.OPTIONS.Has(cfoRequired));   // written without its ";"
    EXPECT_EQ(nome.FIELDTYPE, cftText);
    EXPECT_EQ(nome.WIDTH, 150);

    const auto& sit = d.Fields[1];
    // CFOSHOWINGRID in capitals still sets cfoShowInGrid, and it does not also set the
    // grid-default option.
    EXPECT_TRUE(sit.OPTIONS.Has(cfoShowInGrid));
    EXPECT_FALSE(sit.OPTIONS.Has(cfoShowInGridDefault));
    EXPECT_TRUE(sit.OPTIONS.Has(cfoReadOnly));
    EXPECT_EQ(sit.LISTITEMS, (QStringList{QStringLiteral("Ativo"), QStringLiteral("Bloqueado")}));
    // The CDATA line break splits LISTVALUES the same way [#LB#] splits LISTITEMS.
    EXPECT_EQ(sit.LISTVALUES, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_FALSE(sit.LISTFORCESELECTEDRECORD);
    // The Base copies (LISTSQLBase, BaseSQL, a search's BaseSQL) hold the text exactly as read, so
    // right after parsing they equal the working values.
    EXPECT_EQ(sit.LISTSQL, sit.LISTSQLBase);

    const auto& flag = d.Fields[2];
    EXPECT_EQ(flag.FIELDTYPE, cftBoolean);   // "cftTexto" is no identifier
    // An empty BOOLFORMAT element is read as the default "0;1;-;".
    EXPECT_EQ(flag.BOOLFORMAT, QStringLiteral("0;1;-;"));
    EXPECT_TRUE(flag.OPTIONS.Has(cfoShowInGridDefault));
    EXPECT_FALSE(flag.OPTIONS.Has(cfoShowInGrid));

    EXPECT_TRUE(d.OPTIONS.Has(cfooShowMinimize));
    EXPECT_TRUE(d.OPTIONS.Has(cfooDisableInput));
    EXPECT_FALSE(d.OPTIONS.Has(cfooShowMaximize));
    EXPECT_TRUE(d.VISIBLEBUTTONS.Has(cfbInsert));
    EXPECT_FALSE(d.VISIBLEBUTTONS.Has(cfbEdit));
    EXPECT_EQ(d.SQL, d.BaseSQL);
    ASSERT_EQ(d.Searches.size(), 1u);
    EXPECT_EQ(d.Searches[0].SEARCHTYPE, cstAlert);
    EXPECT_EQ(d.Searches[0].BaseSQL, QStringLiteral("WHERE CLI_ATIVO = 1"));
    ASSERT_EQ(d.GridColors.size(), 1u);
    EXPECT_EQ(d.GridColors[0].COLORTYPE, cgcRed);
    EXPECT_EQ(d.GridColors[0].CONDITION, QStringLiteral("[CLI_ATIVO] = 0"));
    ASSERT_EQ(d.Subdetails.size(), 1u);
    EXPECT_EQ(d.Subdetails[0].DETAILFIELD, QStringLiteral("CLI_UUID"));
}

TEST_F(DefinitionTest, ListStopsAtFirstNonItemAndStrictValues)
{
    // Reading a list stops at the first child that is not an ITEM. The comment node ends the field
    // list after A, and <other/> ends the action list after A1, so B and A2 are never read.
    const auto r = CaseDefinitionParse(QByteArray(R"(<form><fieldlist>
        <item><fieldname>A</fieldname></item>
        <!-- a note -->
        <item><fieldname>B</fieldname></item>
      </fieldlist>
      <actionlist><item><id>A1</id></item><other/><item><id>A2</id></item></actionlist></form>)"));
    ASSERT_TRUE(r.Error.isEmpty());
    ASSERT_EQ(r.Definition->Fields.size(), 1u);
    EXPECT_EQ(r.Definition->Fields[0].FIELDNAME, QStringLiteral("A"));
    EXPECT_EQ(r.Definition->Actions.size(), 1u);

    // Integers must be whole numbers: "-5" is accepted, while "abc", "12x" and an empty HEIGHT are
    // errors. Booleans accept TRUE and 0 but not "sim". Truncated XML is also an error.
    struct { const char* xml; bool ok; } values[] = {
        {"<FORM><FIELDLIST><ITEM><WIDTH>abc</WIDTH></ITEM></FIELDLIST></FORM>", false},
        {"<FORM><FIELDLIST><ITEM><WIDTH>12x</WIDTH></ITEM></FIELDLIST></FORM>", false},
        {"<FORM><FIELDLIST><ITEM><HEIGHT></HEIGHT></ITEM></FIELDLIST></FORM>", false},
        {"<FORM><FIELDLIST><ITEM><WIDTH>-5</WIDTH></ITEM></FIELDLIST></FORM>", true},
        {"<FORM><FIELDLIST><ITEM><LISTFORCESELECTEDRECORD>TRUE</LISTFORCESELECTEDRECORD></ITEM></FIELDLIST></FORM>", true},
        {"<FORM><FIELDLIST><ITEM><LISTFORCESELECTEDRECORD>0</LISTFORCESELECTEDRECORD></ITEM></FIELDLIST></FORM>", true},
        {"<FORM><FIELDLIST><ITEM><LISTFORCESELECTEDRECORD>sim</LISTFORCESELECTEDRECORD></ITEM></FIELDLIST></FORM>", false},
        {"<FORM><FIELDLIST><ITEM>", false},
    };
    for (const auto& v : values) EXPECT_EQ(CaseDefinitionParse(QByteArray(v.xml)).Error.isEmpty(), v.ok) << v.xml;

    // A root other than FORM reads nothing.
    const auto other = CaseDefinitionParse(QByteArray("<REPORT><FORMNAME>X</FORMNAME></REPORT>"));
    EXPECT_TRUE(other.Error.isEmpty());
    EXPECT_FALSE(other.Definition->IsForm);
}

class CaseModuleTest : public MercatorTest {
protected:
    void SetUp() override
    {
        MercatorTest::SetUp();
        CaseDefinitionClearCache();
        writeFile(QStringLiteral("Estrutura/cliente.xml"), QByteArray(kUpper));
    }
};

// The file name is padded with spaces and is still found, so the name is trimmed before the
// lookup.
TEST_F(CaseModuleTest, StartFindsTheFileAndCopiesPerModule)
{
    TCaseForm a, b;
    a.DefinitionFile = b.DefinitionFile = QStringLiteral(" cliente.xml ");
    // Used before any explicit start: the definition is read first.
    TCaseField* f = a.FieldByName(QStringLiteral("CLI_NOME"));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(a.Started);
    EXPECT_EQ(f->Module, &a);
    // Each module holds its own copy of the definition: changing a's default leaves b's default as
    // read from the file ("a<b>c").
    f->DEFAULTVALUE = QStringLiteral("mudado");
    b.Start();
    EXPECT_EQ(b.FieldByName(QStringLiteral("CLI_NOME"))->DEFAULTVALUE, QStringLiteral("a<b>c"));
    EXPECT_EQ(a.FORMNAME, QStringLiteral("Clientes"));
    EXPECT_EQ(a.SQL, a.BaseSQL);
    EXPECT_EQ(a.Subdetails[0]->Master, &a);
    EXPECT_EQ(a.Subdetails[0]->DetailModule, nullptr);
    EXPECT_TRUE(dialogs_->Texts().isEmpty());

    // A missing file still leaves the module started, with no fields and no dialog shown.
    TCaseForm none;
    none.DefinitionFile = QStringLiteral("naoexiste.xml");
    none.Start();
    EXPECT_TRUE(none.Started);
    EXPECT_TRUE(none.Fields.empty());
    EXPECT_TRUE(dialogs_->Texts().isEmpty());
}

TEST_F(CaseModuleTest, BadIntegerLeavesTheModuleNotStartedAndReportsAtEveryUse)
{
    // Field A is valid and comes before the bad WIDTH of field B.
    writeFile(QStringLiteral("Estrutura/ruim.xml"),
              "<FORM><FIELDLIST><ITEM><FIELDNAME>A</FIELDNAME></ITEM><ITEM><FIELDNAME>B</FIELDNAME><WIDTH>abc</WIDTH></ITEM></FIELDLIST></FORM>");
    TCaseForm m;
    m.DefinitionFile = QStringLiteral("ruim.xml");
    EXPECT_NE(m.FieldByName(QStringLiteral("A")), nullptr);   // read before the error
    EXPECT_FALSE(m.Started);
    EXPECT_EQ(dialogs_->Requests().size(), 1);
    EXPECT_TRUE(dialogs_->LastText().contains(QStringLiteral("abc")));
    // Each later use reads the file again and reports the error again, one more dialog request
    // each time.
    m.FieldByName(QStringLiteral("A"));
    EXPECT_FALSE(m.Started);
    EXPECT_EQ(dialogs_->Requests().size(), 2);
    // The reread replaces the field list rather than appending to it, so the count stays at A and
    // B.
    EXPECT_EQ(m.Fields.size(), 2u);   // read anew, not added twice
}

TEST_F(CaseModuleTest, KeysLookupsAndFindByID)
{
    TCaseForm m;
    m.DefinitionFile = QStringLiteral("cliente.xml");
    m.Start();
    // A trailing ';' adds no key, and an empty KEYFIELD counts zero keys.
    struct { const char* key; int count; } keys[] = {{"A;B", 2}, {"A", 1}, {"A;", 1}, {"", 0}, {"A;B;", 2}};
    for (const auto& k : keys) {
        m.KEYFIELD = QLatin1String(k.key);
        EXPECT_EQ(m.GetKeyCount(), k.count) << k.key;
    }
    m.KEYFIELD = QStringLiteral("A;B");
    EXPECT_EQ(m.GetKeyList(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    m.KEYFIELD.clear();
    // An empty KEYFIELD still yields a list holding one empty string, even though GetKeyCount
    // gives 0.
    EXPECT_EQ(m.GetKeyList(), QStringList{QString()});

    TCaseField* sit = m.FieldByName(QStringLiteral("CLI_SITUACAO"));
    sit->FIELDNAMEVIEW = QStringLiteral("SITUACAO_VIEW");
    // FieldByName also matches FIELDNAMEVIEW. The match is case-sensitive and never uses the
    // field's ID.
    EXPECT_EQ(m.FieldByName(QStringLiteral("SITUACAO_VIEW")), sit);
    EXPECT_EQ(m.FieldByName(QStringLiteral("cli_situacao")), nullptr);   // letter case counts
    sit->ID = QStringLiteral("SIT");
    EXPECT_EQ(m.FieldByName(QStringLiteral("SIT")), nullptr);   // not by ID
    // The second argument picks the list to search, and the result is the index in that list. With
    // 2 (fields), "SIT" is at 1, and CLI_FLAG, which has a blank ID, is matched by its column name
    // at 2. With 5, 3 and 6, S1, G1 and CLIEND are each found at 0. With 7, neither S1 nor CLIEND
    // is found, giving -1.
    EXPECT_EQ(m.FindByID(QStringLiteral("SIT"), 2), 1);
    EXPECT_EQ(m.FindByID(QStringLiteral("CLI_FLAG"), 2), 2);   // blank ID: the column name
    EXPECT_EQ(m.FindByID(QStringLiteral("S1"), 5), 0);
    EXPECT_EQ(m.FindByID(QStringLiteral("G1"), 3), 0);
    EXPECT_EQ(m.FindByID(QStringLiteral("CLIEND"), 6), 0);
    EXPECT_EQ(m.FindByID(QStringLiteral("S1"), 7), -1);
    EXPECT_EQ(m.FindByID(QStringLiteral("CLIEND"), 7), -1);
}

TEST_F(CaseModuleTest, SubModulesAndLinks)
{
    writeFile(QStringLiteral("Estrutura/endereco.xml"),
              "<FORM><ID>END</ID><SUBDETAILLIST><ITEM><ID>ENDFOTO</ID></ITEM></SUBDETAILLIST></FORM>");
    TCaseForm master, detail;
    master.DefinitionFile = QStringLiteral("cliente.xml");
    detail.DefinitionFile = QStringLiteral("endereco.xml");
    // Linking by the subdetail's ID sets both directions: the subdetail entry gets the detail
    // module, and the detail gets the master.
    master.DetailLink(QStringLiteral("CLIEND"), &detail);
    EXPECT_EQ(master.Subdetails[0]->DetailModule, &detail);
    EXPECT_EQ(detail.Master, &master);
    // FindSubModule matches the detail module's own ID ("END") and returns the master's subdetail
    // entry. It also searches the detail's subdetails, which is how ENDFOTO is found one level
    // down.
    EXPECT_EQ(master.FindSubModule(QStringLiteral("END")), master.Subdetails[0].get());
    EXPECT_EQ(master.FindSubModule(QStringLiteral("ENDFOTO")), detail.Subdetails[0].get());
    EXPECT_EQ(master.FindSubModule(QStringLiteral("NADA")), nullptr);
    dialogs_->Clear();
    // Linking to an unknown subdetail ID shows exactly one dialog.
    master.DetailLink(QStringLiteral("NADA"), &detail);
    EXPECT_EQ(dialogs_->Requests().size(), 1);
}

TEST_F(CaseModuleTest, LiveModuleList)
{
    // Building a module adds it to the global list and destroying it removes it. The order is
    // kept, so the survivor b is last.
    const size_t before = CaseModuleList().size();
    auto a = std::make_unique<TCaseForm>();
    auto b = std::make_unique<TCaseForm>();
    ASSERT_EQ(CaseModuleList().size(), before + 2);
    a.reset();
    ASSERT_EQ(CaseModuleList().size(), before + 1);
    EXPECT_EQ(CaseModuleList().back(), b.get());
}

TEST_F(CaseModuleTest, EventsSetAndClearTheirMarks)
{
    TCaseForm m;
    m.DefinitionFile = QStringLiteral("cliente.xml");
    TCaseEventRecorder rec;
    rec.Attach(&m);
    int personal = 0;
    SetCasePersonalHook([&](TCaseForm*) { ++personal; });
    // Phase 0 sets the event's bit in InProgress and phase 1 clears it. A view alone gives 1, and
    // after the view ends a search alone gives 256.
    m.DoCaseEvent(m.ID, cekView, 0, &m);
    EXPECT_TRUE(m.InProgressHas(cekView));
    EXPECT_EQ(m.InProgress, 1);
    m.DoCaseEvent(m.ID, cekView, 1, &m);
    EXPECT_FALSE(m.InProgressHas(cekView));
    m.DoCaseEvent(m.ID, cekSearch, 0, &m);
    EXPECT_EQ(m.InProgress, 256);
    m.DoCaseEvent(m.ID, cekDatasetOpen, 0, &m);   // no mark
    EXPECT_EQ(m.InProgress, 256);
    m.DoCaseEvent(m.ID, cekInput, 0, &m);
    m.DoCaseEvent(m.ID, cekReport, 0, &m);
    m.DoCaseEvent(m.ID, cekReport, 1, &m);
    // The personal hook runs only on phase 0 of view, input and report. The recorder sees all 7
    // calls, including the dataset-open call, which sets no mark.
    EXPECT_EQ(personal, 3);   // view, input and report phase 0
    EXPECT_EQ(rec.Names().size(), 7);

    // A step cancelled in phase 0 leaves no mark behind.
    rec.AbortOn(cekEdit, 0);
    // When a handler aborts in phase 0, DoCaseEvent throws EAbort, and the edit bit it set is
    // cleared again.
    EXPECT_THROW(m.DoCaseEvent(m.ID, cekEdit, 0, &m), EAbort);
    EXPECT_FALSE(m.InProgressHas(cekEdit));
    SetCasePersonalHook(nullptr);

    // The hub answers "not blocked" until it is installed.
    EXPECT_FALSE(CaseTrataEvento(&m, m.ID, cekView, 0, &m));
    SetCaseEventHub([](TCaseForm*, const QString&, TCaseEventKind k, int, TCaseItem*) { return k == cekDelete; });
    EXPECT_TRUE(CaseTrataEvento(&m, m.ID, cekDelete, 0, &m));
    EXPECT_FALSE(CaseTrataEvento(&m, m.ID, cekView, 0, &m));
    SetCaseEventHub(nullptr);
}

TEST_F(CaseModuleTest, FieldVisibilityBoolFormatAndLayout)
{
    TCaseForm m;
    m.DefinitionFile = QStringLiteral("cliente.xml");
    m.Start();
    TCaseField* nome = m.FieldByName(QStringLiteral("CLI_NOME"));
    EXPECT_EQ(nome->GetID(), QStringLiteral("CLI_NOME"));
    // Hidden fields are listed as {ID-FIELD} pairs. Once CLI_NOME is hidden in module CLI,
    // SetActive(true) cannot make it active.
    SetCaseHiddenFields(QStringLiteral("{CLI-CLI_NOME}{CLI-OUTRO}"));
    EXPECT_FALSE(nome->GetActive());
    nome->SetActive(true);
    EXPECT_FALSE(nome->Active);
    SetCaseHiddenFields(QString());

    TCaseField* flag = m.FieldByName(QStringLiteral("CLI_FLAG"));
    // Items are indexed as 0 false, 1 true and 2 null. "0;1" has no third item, so index 2 is
    // empty. An empty format falls back to "0;1;-", giving "0" at index 0 and "-" at index 2.
    struct { const char* fmt; int index; const char* item; } items[] = {
        {"0;1", 2, ""}, {"0;1;-", 2, "-"}, {"N;S;S;", 1, "S"}, {"", 0, "0"}, {"", 2, "-"}, {"0;1", 1, "1"},
    };
    for (const auto& i : items) {
        flag->SetBoolFormat(QLatin1String(i.fmt));
        EXPECT_EQ(flag->GetBoolFormatItem(i.index), QLatin1String(i.item)) << i.fmt << " " << i.index;
    }

    // Three fields of 50% in one group: rows 1, 1, 2; a new group restarts at 1.
    TCaseForm lay;
    // Each field takes 50%, so two fit on a row. F0 and F1 share row 1, F2 wraps to row 2 with a
    // line break, and F3 opens group "Outros", which restarts at row 1.
    for (int i = 0; i < 4; ++i) {
        TCaseField* f = lay.AddField();
        f->FIELDNAME = QStringLiteral("F%1").arg(i);
        f->OPTIONS.Include(cfoShowInInput);
        f->WINDOWPERCENT = 50;
        f->GROUP = i < 3 ? QStringLiteral("Geral") : QStringLiteral("Outros");
    }
    lay.Started = true;
    lay.RecalcControlPos();
    EXPECT_EQ(lay.Fields[0]->ControlInputLine, 1);
    EXPECT_EQ(lay.Fields[1]->ControlInputLine, 1);
    EXPECT_EQ(lay.Fields[2]->ControlInputLine, 2);
    EXPECT_TRUE(lay.Fields[2]->ControlInputLineBreak);
    EXPECT_EQ(lay.Fields[3]->ControlInputLine, 1);

    TCaseField s;
    // In this example the text is cut down to "SUM(VALOR": the leading CAST( is dropped and
    // everything from the first ')' on is removed. The COUNT(*) case below is only trimmed.
    s.SUMMARY = QStringLiteral("CAST(SUM(VALOR) AS NUMERIC(15,2))");
    EXPECT_EQ(s.GetSummaryClear(), QStringLiteral("SUM(VALOR"));
    s.SUMMARY = QStringLiteral(" COUNT(*) ");
    EXPECT_EQ(s.GetSummaryClear(), QStringLiteral("COUNT(*)"));
}

TEST_F(CaseModuleTest, FieldTextsByTypeAndOptions)
{
    TCaseFieldDef f;
    f.FIELDTYPE = cftText;
    f.OPTIONS.Include(cfoCEP);
    // The CEP mask fills as far as the digits reach. 8 digits give 12.345-678, 4 give 12.34, 6
    // give 12.345-6, and empty stays empty. Storing strips the mask back to the digits.
    struct { const char* stored; const char* shown; } ceps[] = {
        {"12345678", "12.345-678"}, {"1234", "12.34"}, {"123456", "12.345-6"}, {"", ""}};
    for (const auto& c : ceps) EXPECT_EQ(CaseFieldTextForDisplay(f, QLatin1String(c.stored)), QLatin1String(c.shown));
    EXPECT_EQ(CaseFieldTextForStore(f, QStringLiteral("12.345-678")), QStringLiteral("12345678"));

    TCaseFieldDef b;
    b.BOOLFORMAT = QStringLiteral("N;S;S;");
    // With format "N;S;S;", the true value S displays as SIM and the false value N as NÃO. A value
    // matching neither is shown unchanged.
    EXPECT_EQ(CaseFieldTextForDisplay(b, QStringLiteral("S")), QStringLiteral("SIM"));
    EXPECT_EQ(CaseFieldTextForDisplay(b, QStringLiteral("N")), QStringLiteral("NÃO"));
    EXPECT_EQ(CaseFieldTextForDisplay(b, QStringLiteral("X")), QStringLiteral("X"));

    TCaseFieldDef l;
    l.FIELDTYPE = cftLookup;
    l.LISTVALUES = QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    l.LISTITEMS = QStringList{QStringLiteral("Ativo"), QStringLiteral("Bloqueado")};
    // The lookup value "b" matches B without regard to letter case and shows its item "Bloqueado".
    // C has no item at its position, so it is shown as stored.
    EXPECT_EQ(CaseFieldTextForDisplay(l, QStringLiteral("b")), QStringLiteral("Bloqueado"));
    EXPECT_EQ(CaseFieldTextForDisplay(l, QStringLiteral("C")), QStringLiteral("C"));

    TCaseFieldDef doc;
    doc.FIELDTYPE = cftText;
    doc.OPTIONS.Include(cfoCnpjCpf);
    // Storing keeps only letters and digits, in upper case. On display, 11 characters get the CPF
    // mask and 14 get the CNPJ mask, letters included.
    EXPECT_EQ(CaseFieldTextForStore(doc, QStringLiteral("12.abc.345/01de-35")), QStringLiteral("12ABC34501DE35"));
    EXPECT_EQ(CaseFieldTextForDisplay(doc, QStringLiteral("12345678909")), QStringLiteral("123.456.789-09"));
    EXPECT_EQ(CaseFieldTextForDisplay(doc, QStringLiteral("12ABC34501DE35")), QStringLiteral("12.ABC.345/01DE-35"));

    TCaseFieldDef fone;
    fone.FIELDTYPE = cftText;
    fone.OPTIONS.Include(cfoFone);
    // A 10-digit number shows as (11)3234-5678. Storing drops the brackets, the space and the
    // dash.
    EXPECT_EQ(CaseFieldTextForDisplay(fone, QStringLiteral("1132345678")), QStringLiteral("(11)3234-5678"));
    EXPECT_EQ(CaseFieldTextForStore(fone, QStringLiteral("(11) 3234-5678")), QStringLiteral("1132345678"));

    // Default keywords apply only when they are the whole default.
    EXPECT_EQ(CaseDefaultValueText(QStringLiteral("Hora extra")), QStringLiteral("Hora extra"));
    EXPECT_EQ(CaseDefaultValueText(QStringLiteral("Validade da data")), QStringLiteral("Validade da data"));
    EXPECT_EQ(CaseDefaultValueText(QStringLiteral(" DATA ")), DateToStr(Date()));
    EXPECT_EQ(CaseDefaultValueText(QStringLiteral("current_date")), DateToStr(Date()));

    TCaseFieldDef num;
    num.FIELDTYPE = cftNumeric;
    // Storing a numeric text drops the currency sign and the '.' thousands separator, keeps the
    // sign, and keeps ',' as the decimal mark: "R$ -1.234,50" becomes "-1234,50".
    EXPECT_EQ(CaseFieldTextForStore(num, QStringLiteral("R$ -1.234,50")), QStringLiteral("-1234,50"));
}
