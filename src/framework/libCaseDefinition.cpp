/*
 * Turns the XML definition files of record modules into shared, read-only TCaseFormDef values.
 * parseTree builds a small element tree with upper-cased names, and dropBlankText strips text made
 * only of blanks. readForm then walks the FORM root's children: scalar properties go through
 * valueOf and the strict converters, and each list element goes through readList with one reader
 * per item kind. CaseDefinitionLoad puts a process-wide cache in front of CaseDefinitionParse. The
 * cache is keyed by absolute path, checked against modification time and size, and guarded by one
 * mutex.
 */
#include "libCaseDefinition.h"

#include "libfiles.h"
#include "libtrace.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <mutex>

namespace {

// A small document tree: elements with their children; text, CDATA and comment nodes with values.
struct XNode {
    // False for text, CDATA and comment nodes; comment nodes are told apart from text only by the
    // name "#COMMENT", since text and CDATA nodes leave the name empty.
    bool element = false;
    QString name;    // element name in capitals
    QString value;   // text of a text, CDATA or comment node
    std::vector<XNode> children;
};

// Builds the tree in one pass with a stack of pointers to the open elements. The pointers stay
// valid because only the innermost open element's children vector grows, and its earlier children
// are already closed and off the stack. The first start element becomes the root. Returns false,
// with a message carrying line and column, when the reader reports an error or no element was
// seen.
bool parseTree(const QByteArray& xml, XNode& root, QString& error)
{
    QXmlStreamReader r(xml);
    std::vector<XNode*> stack;
    bool haveRoot = false;
    // Set after a plain text node so that a following Characters event is appended to it instead
    // of making a sibling; any element boundary, CDATA section or comment resets it, so text after
    // them starts a new node.
    bool lastWasText = false;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            XNode n;
            n.element = true;
            // Names are upper-cased here, so every later comparison against capitals works
            // whatever the case in the file: <formname> and <FORMNAME> are read alike.
            n.name = r.name().toString().toUpper();
            if (stack.empty()) {
                root = std::move(n);
                haveRoot = true;
                stack.push_back(&root);
            } else {
                stack.back()->children.push_back(std::move(n));
                stack.push_back(&stack.back()->children.back());
            }
            lastWasText = false;
        } else if (t == QXmlStreamReader::EndElement) {
            stack.pop_back();
            lastWasText = false;
        } else if (t == QXmlStreamReader::Characters && !stack.empty()) {
            const QString text = r.text().toString();
            auto& kids = stack.back()->children;
            // A CDATA section always becomes its own node and is never merged with neighbouring
            // text.
            if (r.isCDATA()) {
                XNode n;
                n.value = text;
                kids.push_back(std::move(n));
                lastWasText = false;
            } else if (lastWasText && !kids.empty()) {
                kids.back().value += text;   // one text node, however the reader splits it
            } else {
                XNode n;
                n.value = text;
                kids.push_back(std::move(n));
                lastWasText = true;
            }
        } else if (t == QXmlStreamReader::Comment && !stack.empty()) {
            XNode n;
            n.name = QStringLiteral("#COMMENT");
            n.value = r.text().toString();
            stack.back()->children.push_back(std::move(n));
            lastWasText = false;
        }
    }
    // atEnd also becomes true on an error, so the error is checked only after the loop.
    if (r.hasError()) {
        error = QStringLiteral("Erro no arquivo de definição, linha %1, coluna %2: %3")
                    .arg(r.lineNumber()).arg(r.columnNumber()).arg(r.errorString());
        return false;
    }
    if (!haveRoot) {
        error = QStringLiteral("Arquivo de definição sem elemento raiz");
        return false;
    }
    return true;
}

// Drops the text nodes made only of blanks between elements, as the document reader of the
// definition format does.
void dropBlankText(XNode& n)
{
    // Comment nodes survive because their name is not empty, whereas a CDATA node holding only
    // blanks is removed like plain blank text.
    auto& k = n.children;
    k.erase(std::remove_if(k.begin(), k.end(),
                           [](const XNode& c) { return !c.element && c.name.isEmpty() && c.value.trimmed().isEmpty(); }),
            k.end());
    for (auto& c : k)
        if (c.element) dropBlankText(c);
}

// The value of a property element: its first child's value, escapes replaced.
QString valueOf(const XNode& n)
{
    // An element with no children, or whose first child is itself an element, has no scalar value
    // and yields an empty string. For example, <FORMNAME>A[#MENOR#]B</FORMNAME> gives "A<B".
    if (n.children.empty()) return QString();
    const XNode& first = n.children.front();
    return first.element ? QString() : CaseDefinitionUnescape(first.value);
}

template <class E>
E enumOf(const QString& v) { return TBVEnumHelper<E>::StringToEnum(v); }

void readField(const XNode& item, TCaseFieldDef& f)
{
    // Children are read in file order, so a blank ID falls back to FIELDNAMEVIEW, or else
    // FIELDNAME, only when those came earlier in the item. LISTSQL fills both the current and the
    // base statement. HEIGHT, WIDTH, WINDOWPERCENT and LISTFORCESELECTEDRECORD go through the
    // strict converters, which raise on unreadable text.
    for (const XNode& c : item.children) {
        if (!c.element) continue;
        const QString& n = c.name;
        const QString v = valueOf(c);
        // A blank BOOLFORMAT keeps the same "0;1;-;" that the field starts with, rather than an
        // empty format.
        if (n == u"BOOLFORMAT") f.BOOLFORMAT = v.trimmed().isEmpty() ? QStringLiteral("0;1;-;") : v;
        else if (n == u"DEFAULTVALUE") f.DEFAULTVALUE = v;
        else if (n == u"DISPLAYFORMAT") f.DISPLAYFORMAT = v;
        else if (n == u"DISPLAYFORMATREPORT") f.DISPLAYFORMATREPORT = v;
        else if (n == u"DISPLAYNAME") f.DISPLAYNAME = v;
        else if (n == u"EDITFORMAT") f.EDITFORMAT = v;
        else if (n == u"EDITMASK") f.EDITMASK = v;
        else if (n == u"FIELDNAME") f.FIELDNAME = v;
        else if (n == u"FIELDNAMEVIEW") f.FIELDNAMEVIEW = v;
        else if (n == u"FIELDTYPE") f.FIELDTYPE = enumOf<TCaseFieldType>(v);
        else if (n == u"GROUP") f.GROUP = v;
        else if (n == u"HEIGHT") f.HEIGHT = CaseDefinitionInt(n, v);
        else if (n == u"HINT") f.HINT = v;
        else if (n == u"ID") f.ID = v.trimmed().isEmpty() ? (f.FIELDNAMEVIEW.isEmpty() ? f.FIELDNAME : f.FIELDNAMEVIEW) : v;
        else if (n == u"LISTFIELDKEY") f.LISTFIELDKEY = v;
        else if (n == u"LISTFIELDVIEW") f.LISTFIELDVIEW = v;
        else if (n == u"LISTFORCESELECTEDRECORD") f.LISTFORCESELECTEDRECORD = CaseDefinitionBool(n, v);
        else if (n == u"LISTITEMS") f.LISTITEMS = CaseDefinitionLines(v);
        else if (n == u"LISTSQL") f.LISTSQL = f.LISTSQLBase = v;
        else if (n == u"LISTTABLENAME") f.LISTTABLENAME = v;
        else if (n == u"LISTVALUES") f.LISTVALUES = CaseDefinitionLines(v);
        else if (n == u"OPTIONS") f.OPTIONS = TCaseFieldOptions::FromText(v);
        else if (n == u"SUMMARY") f.SUMMARY = v;
        else if (n == u"TABLENAME") f.TABLENAME = v;
        else if (n == u"WIDTH") f.WIDTH = CaseDefinitionInt(n, v);
        else if (n == u"WINDOWPERCENT") f.WINDOWPERCENT = CaseDefinitionInt(n, v);
    }
}

// Unknown child elements are ignored, and a repeated element overwrites the earlier value; this
// holds for every item reader below.
void readAction(const XNode& item, TCaseActionDef& a)
{
    for (const XNode& c : item.children) {
        if (!c.element) continue;
        const QString v = valueOf(c);
        if (c.name == u"ACTIONTYPE") a.ACTIONTYPE = enumOf<TCaseActionType>(v);
        else if (c.name == u"ID") a.ID = v;
        else if (c.name == u"DISPLAYTEXT") a.DISPLAYTEXT = v;
        else if (c.name == u"HINT") a.HINT = v;
    }
}

void readDelete(const XNode& item, TCaseDeleteDef& d)
{
    for (const XNode& c : item.children) {
        if (!c.element) continue;
        const QString v = valueOf(c);
        if (c.name == u"ID") d.ID = v;
        else if (c.name == u"MODULENAME") d.MODULENAME = v;
        else if (c.name == u"SEARCHFIELD") d.SEARCHFIELD = v;
        else if (c.name == u"SQL") d.SQL = v;
    }
}

void readGridColor(const XNode& item, TCaseGridColorDef& g)
{
    for (const XNode& c : item.children) {
        if (!c.element) continue;
        const QString v = valueOf(c);
        if (c.name == u"COLORTYPE") g.COLORTYPE = enumOf<TCaseGridColorType>(v);
        else if (c.name == u"CONDITION") g.CONDITION = v;
        else if (c.name == u"ID") g.ID = v;
    }
}

void readReport(const XNode& item, TCaseReportDef& r)
{
    for (const XNode& c : item.children) {
        if (!c.element) continue;
        const QString v = valueOf(c);
        if (c.name == u"FIELDLIST") r.FIELDLIST = v;
        else if (c.name == u"ID") r.ID = v;
        else if (c.name == u"REPORTNAME") r.REPORTNAME = v;
        else if (c.name == u"REPORTTYPE") r.REPORTTYPE = enumOf<TCaseReportType>(v);
    }
}

// SQL is stored twice, so BaseSQL keeps the statement as read when SQL is later replaced.
void readSearch(const XNode& item, TCaseSearchDef& s)
{
    for (const XNode& c : item.children) {
        if (!c.element) continue;
        const QString v = valueOf(c);
        if (c.name == u"DISPLAYTEXT") s.DISPLAYTEXT = v;
        else if (c.name == u"HINT") s.HINT = v;
        else if (c.name == u"ID") s.ID = v;
        else if (c.name == u"SEARCHTYPE") s.SEARCHTYPE = enumOf<TCaseSearchType>(v);
        else if (c.name == u"SQL") s.SQL = s.BaseSQL = v;
    }
}

void readSubdetail(const XNode& item, TCaseSubdetailDef& s)
{
    for (const XNode& c : item.children) {
        if (!c.element) continue;
        const QString v = valueOf(c);
        if (c.name == u"DETAILFIELD") s.DETAILFIELD = v;
        else if (c.name == u"DETAILIMAGEFIELD") s.DETAILIMAGEFIELD = v;
        else if (c.name == u"DETAILLINKFIELD") s.DETAILLINKFIELD = v;
        else if (c.name == u"ID") s.ID = v;
    }
}

// Reads the ITEMs of a list, stopping at the first child that is not an ITEM element.
template <class D, class R>
void readList(const XNode& list, std::vector<D>& out, R reader)
{
    // Because blank text was dropped, any comment or other non-ITEM node ends the list: ITEM,
    // comment, ITEM reads only the first item.
    for (const XNode& item : list.children) {
        if (!item.element || item.name != u"ITEM") break;
        // The item is default-constructed first, so elements absent from the file keep the
        // defaults declared for the struct.
        out.emplace_back();
        reader(item, out.back());
    }
}

void readForm(const XNode& root, TCaseFormDef& d)
{
    // Text and comment children of FORM are skipped. Every element name, known or not, is added
    // once to Present in order of first appearance, list elements included.
    for (const XNode& c : root.children) {
        if (!c.element) continue;
        const QString& n = c.name;
        const QString v = valueOf(c);
        if (!d.Present.contains(n)) d.Present << n;
        if (n == u"FORMNAME") d.FORMNAME = v;
        else if (n == u"ID") d.ID = v;
        else if (n == u"IMAGEFIELD") d.IMAGEFIELD = v;
        else if (n == u"IMAGEDISPLAYFIELD") d.IMAGEDISPLAYFIELD = v;
        else if (n == u"KEYFIELD") d.KEYFIELD = v;
        else if (n == u"OPTIONS") d.OPTIONS = TCaseFormOptions::FromText(v);
        else if (n == u"SQL") d.SQL = d.BaseSQL = v;
        else if (n == u"TABLENAME") d.TABLENAME = v;
        else if (n == u"VISIBLEBUTTONS") d.VISIBLEBUTTONS = TCaseFormButtons::FromText(v);
        else if (n == u"ACTIONLIST") readList(c, d.Actions, readAction);
        else if (n == u"DELETELIST") readList(c, d.Deletes, readDelete);
        else if (n == u"FIELDLIST") readList(c, d.Fields, readField);
        else if (n == u"GRIDCOLORLIST") readList(c, d.GridColors, readGridColor);
        else if (n == u"REPORTLIST") readList(c, d.Reports, readReport);
        else if (n == u"SEARCHLIST") readList(c, d.Searches, readSearch);
        else if (n == u"SUBDETAILLIST") readList(c, d.Subdetails, readSubdetail);
    }
}

// The stamp of the file as it was when parsed; the entry is reused only while both the
// modification time and the size still match.
struct CacheEntry {
    QDateTime modified;
    qint64 size = -1;
    std::shared_ptr<const TCaseFormDef> def;
};
// Guards only the map. Parsing runs outside the lock, so two threads may parse the same file at
// once, and the later insert replaces the earlier entry.
std::mutex cacheMutex;
QHash<QString, CacheEntry>& cache()
{
    static QHash<QString, CacheEntry> c;
    return c;
}

} // namespace

// Replacements run in this order on the whole string; for example "a[#LB#]b" becomes "a", CR LF,
// "b".
QString CaseDefinitionUnescape(const QString& value)
{
    QString s = value;
    s.replace(QLatin1String("[#LB#]"), QLatin1String("\r\n"));
    s.replace(QLatin1String("[#MAIOR#]"), QLatin1String(">"));
    s.replace(QLatin1String("[#MENOR#]"), QLatin1String("<"));
    return s;
}

// The pattern rejects blanks and decimals before conversion, and toInt also fails on overflow. For
// example, "+12" gives 12, while " 12" and "3000000000" both raise the error naming the element.
int CaseDefinitionInt(const QString& element, const QString& value)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    int v = 0;
    if (re.match(value).hasMatch()) v = value.toInt(&ok);
    if (!ok) RaiseError(QStringLiteral("\"%1\" não é um valor inteiro válido para %2!").arg(value, element));
    return v;
}

// Accepts true or false in any case, or any integer, where zero means false. For example, "TRUE"
// gives true, "-3" gives true, "0" gives false, and "yes" raises.
bool CaseDefinitionBool(const QString& element, const QString& value)
{
    if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    if (re.match(value).hasMatch()) {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (ok) return n != 0;
    }
    RaiseError(QStringLiteral("\"%1\" não é um valor lógico válido para %2!").arg(value, element));
}

// Empty input gives an empty list. For example, "a\r\nb\r\n" gives [a, b], while "a\n\nb" keeps
// the inner empty line as [a, "", b].
QStringList CaseDefinitionLines(const QString& value)
{
    if (value.isEmpty()) return {};
    static const QRegularExpression re(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = value.split(re);
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

// Text that is not well-formed returns no Definition. A root other than FORM returns an empty
// definition with IsForm false and no error. An exception from a converter is caught, so
// Definition holds the properties read before it and Error holds the message.
TCaseDefinitionResult CaseDefinitionParse(const QByteArray& xml)
{
    TCaseDefinitionResult result;
    XNode root;
    QString error;
    if (!parseTree(xml, root, error)) {
        result.Error = error;
        return result;
    }
    dropBlankText(root);
    auto def = std::make_shared<TCaseFormDef>();
    if (root.name == u"FORM") {
        def->IsForm = true;
        try {
            readForm(root, *def);
        } catch (const std::exception& e) {
            result.Error = ExceptionMessage(e);
        }
    }
    result.Definition = def;
    return result;
}

// Only regular files count, so a folder with the same name is skipped; the result is an absolute
// path.
QString CaseDefinitionFind(const QString& definitionFile)
{
    const QString name = definitionFile.trimmed();
    if (name.isEmpty()) return QString();
    for (const QString& p : {name, FileDirEstrutura() + name, FileDirUpExe(0) + name}) {
        QFileInfo fi(p);
        if (fi.exists() && fi.isFile()) return fi.absoluteFilePath();
    }
    return QString();
}

// On a cache hit the shared definition is returned without opening the file. A file that cannot be
// opened, or that parses with an error, is never cached, so it is read again on every call.
TCaseDefinitionResult CaseDefinitionLoad(const QString& fileName)
{
    const QFileInfo fi(fileName);
    const QString key = fi.absoluteFilePath();
    {
        std::lock_guard lock(cacheMutex);
        auto it = cache().constFind(key);
        if (it != cache().constEnd() && it->modified == fi.lastModified() && it->size == fi.size())
            return {it->def, QString()};
    }
    QFile f(key);
    if (!f.open(QIODevice::ReadOnly)) {
        TCaseDefinitionResult r;
        r.Error = QStringLiteral("Não foi possível ler o arquivo ") + fileName;
        return r;
    }
    TCaseDefinitionResult r = CaseDefinitionParse(f.readAll());
    if (r.Error.isEmpty()) {
        std::lock_guard lock(cacheMutex);
        cache().insert(key, CacheEntry{fi.lastModified(), fi.size(), r.Definition});
    }
    return r;
}

// Later loads re-read their files, while definitions already handed out stay alive through their
// shared pointers.
void CaseDefinitionClearCache()
{
    std::lock_guard lock(cacheMutex);
    cache().clear();
}
