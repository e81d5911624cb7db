#pragma once
// Entity definition files: the XML documents of "Estrutura/" that describe a record module.
// A file is parsed once into an immutable definition; every module copies it into its own items
// (entity code changes defaults, options, list statements and captions per module).
#include "libCaseTypes.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct TCaseActionDef {
    TCaseActionType ACTIONTYPE = catTop;
    QString ID, DISPLAYTEXT, HINT;
};

struct TCaseDeleteDef {
    QString ID, MODULENAME, SEARCHFIELD, SQL;
};

struct TCaseGridColorDef {
    TCaseGridColorType COLORTYPE = cgcBlue;
    QString CONDITION;   // kept as text; the grid colours parse it
    QString ID;
};

struct TCaseReportDef {
    QString FIELDLIST, ID, REPORTNAME;
    TCaseReportType REPORTTYPE = crtAuto;
};

struct TCaseSearchDef {
    QString DISPLAYTEXT, HINT, ID;
    TCaseSearchType SEARCHTYPE = cstRapid;
    QString SQL, BaseSQL;
};

struct TCaseSubdetailDef {
    QString DETAILFIELD, DETAILIMAGEFIELD, DETAILLINKFIELD, ID;
};

struct TCaseFieldDef {
    QString BOOLFORMAT = QStringLiteral("0;1;-;");
    QString DEFAULTVALUE, DISPLAYFORMAT, DISPLAYFORMATREPORT, DISPLAYNAME, EDITFORMAT, EDITMASK;
    QString FIELDNAME, FIELDNAMEVIEW;
    TCaseFieldType FIELDTYPE = cftBoolean;
    QString GROUP;
    int HEIGHT = 0;
    QString HINT, ID, LISTFIELDKEY, LISTFIELDVIEW;
    bool LISTFORCESELECTEDRECORD = true;
    QStringList LISTITEMS;
    QString LISTSQL;       // the current list statement (code may replace it)
    QString LISTSQLBase;   // the list statement as read
    QString LISTTABLENAME;
    QStringList LISTVALUES;
    TCaseFieldOptions OPTIONS;
    QString SUMMARY, TABLENAME;
    int WIDTH = 0, WINDOWPERCENT = 0;
};

struct TCaseFormDef {
    bool IsForm = false;   // the root element was FORM; otherwise nothing was read
    QStringList Present;   // the property elements of FORM that the file holds
    QString FORMNAME, ID, IMAGEFIELD, IMAGEDISPLAYFIELD, KEYFIELD;
    TCaseFormOptions OPTIONS;
    QString SQL, BaseSQL, TABLENAME;
    TCaseFormButtons VISIBLEBUTTONS;
    std::vector<TCaseActionDef> Actions;
    std::vector<TCaseDeleteDef> Deletes;
    std::vector<TCaseFieldDef> Fields;
    std::vector<TCaseGridColorDef> GridColors;
    std::vector<TCaseReportDef> Reports;
    std::vector<TCaseSearchDef> Searches;
    std::vector<TCaseSubdetailDef> Subdetails;
};

// The outcome of reading one file. With an error, Definition holds what was read before it
// (nothing for a document that is not well-formed) and Error the message.
struct TCaseDefinitionResult {
    std::shared_ptr<const TCaseFormDef> Definition;
    QString Error;
};

// The file that a module with this DefinitionFile reads: the trimmed name itself when it exists
// (relative to the current folder, or a full path), else "Estrutura/" + name, else the program's
// folder + name; empty when the name is blank or none exists.
QString CaseDefinitionFind(const QString& definitionFile);

// Reads a definition file; a file read without error is parsed once and shared afterwards (read
// again only when it changes on disk). Thread-safe.
TCaseDefinitionResult CaseDefinitionLoad(const QString& fileName);
// Parses definition text (no cache).
TCaseDefinitionResult CaseDefinitionParse(const QByteArray& xml);

// The value escapes of definition files: "[#LB#]" -> CR LF, "[#MAIOR#]" -> ">", "[#MENOR#]" -> "<".
QString CaseDefinitionUnescape(const QString& value);
// Strict readers of the definition's integers and booleans; raise EBVError when unreadable.
int CaseDefinitionInt(const QString& element, const QString& value);
bool CaseDefinitionBool(const QString& element, const QString& value);
// Lines of a list value (CR LF, CR or LF; a final line break adds no empty line).
QStringList CaseDefinitionLines(const QString& value);
// Drops cached definitions (tests).
void CaseDefinitionClearCache();
