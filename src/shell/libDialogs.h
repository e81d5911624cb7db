#pragma once
// The standard dialogs of the program: message windows with their icon, sound and key-captioned
// buttons, the page-format choice, the file and folder choosers and one input dialog per kind of
// value. Every one of them runs through the dialog seam's provider (libDialogSeam.h): the GUI provider
// below shows the windows; a scripted provider answers from its queue. The messages DialogError,
// DialogWarning, DialogInfo, DialogQuestion and DialogQuestionWarn live in the seam itself.
#include "libDateTime.h"
#include "libDialogSeam.h"
#include "libEnumTypes.h"

#include <QList>

#include <QString>
#include <QStringList>
#include <QVariant>

class TBVDBManager;

// The GUI provider of the seam: shows the message windows (ShowDialog's window).
class TBVGuiDialogProvider : public TBVDialogProvider {
public:
    QVariant Ask(const TDialogRequest& request) override;
};

// Message kinds and button bits of ShowDialog.
constexpr int dkInfo = 0;
constexpr int dkWarning = 1;
constexpr int dkError = 2;
constexpr int dkQuestion = 3;
constexpr int dbOk = 1;
constexpr int dbYes = 2;
constexpr int dbNo = 4;

// Keys of the message windows (classic key codes) and whether Esc closes a window without an Esc button.
extern int DialogKeyOk;
extern int DialogKeyYes;
extern int DialogKeyNo;
extern bool DialogEscCloses;

// A message window. Choices are texts separated by line breaks (CR LF), empty for none; chosen
// receives the chosen text when the answer is OK or Yes.
bool ShowDialog(const QString& message, int kind, int buttons, const QString& choices, const QString& preselected,
                QString& chosen);
// The window itself (what the GUI provider shows); okKey is the OK button's key.
bool ShowDialogWindow(const QString& message, int kind, int buttons, const QString& choices,
                      const QString& preselected, QString& chosen, int okKey);
// The window caption, sound file and icon of a message kind.
QString DialogKindCaption(int kind);
QString DialogKindSound(int kind);
int DialogKindIcon(int kind);

// An error message whose OK button answers Esc instead of Enter.
void DialogErrorEsc(const QString& message);

// The choice of a page format among the allowed ones (in the order rptInteira, rptMeia, rptPaisagem,
// rptCupom), preselecting the workstation's default when allowed; pageType changes only when the
// user confirmed. As a question it is a question window with a format combo; otherwise the combo
// input dialog. DialogPrintReportAll allows all four formats, not as a question.
bool DialogPrintReport(const QString& message, const QList<TBVReportPageType>& allowed, TBVReportPageType& pageType,
                       bool asQuestion);
bool DialogPrintReportAll(const QString& message, TBVReportPageType& pageType);

// File and folder choosers; the result is empty unless the user confirmed.
void DialogSave(const QString& filter, const QString& defaultExt, const QString& initialDir, const QString& fileName,
                QString& result);
void DialogOpen(const QString& filter, const QString& defaultExt, QString& result);
// The chosen folder always ends with "/".
void DialogSelectDir(const QString& initialDir, QString& result);

// Input dialogs: true when the user confirmed; the value travels through the out argument.
bool DialogInputFloat(const QString& caption, const QString& label, double& value, double initial);
bool DialogInputPercentOrValue(const QString& caption, const QString& label, double& value, double base, double initial,
                               bool percentage);
bool DialogInputInteger(const QString& caption, const QString& label, int initial, int& value);
bool DialogInputString(const QString& caption, const QString& label, const QString& initial, QString& value);
bool DialogInputStringNoSelect(const QString& caption, const QString& label, const QString& initial, QString& value);
bool DialogInputPassword(const QString& caption, const QString& label, const QString& initial, QString& value);
bool DialogInputMemo(const QString& caption, const QString& label, const QString& initial, QString& value);
bool DialogInputChecklist(const QString& caption, const QString& label, const QString& items, QStringList& list);
bool DialogInputCombo(const QString& caption, const QString& label, const QString& initial, const QString& items,
                      QString& value, bool editable);
bool DialogInputComboLookup(const QString& caption, const QString& label, const QString& initialKey,
                            const QString& displayItems, const QString& keyItems, QString& key);
// One row of a query: the combo shows the second of the list fields ("A;B") and answers the key of
// the chosen row.
bool DialogInputDBLookup(const QString& caption, const QString& label, const QString& sql, const QString& keyField,
                         const QString& listField, TBVDBManager* database, const QVariant& initialKey, QVariant& key);
bool DialogInputDate(const QString& caption, const QString& label, TDateTime& date, TDateTime initial);
bool DialogInputDateInterval(const QString& caption, TDateTime& start, TDateTime& end);
bool DialogInputTime(const QString& caption, const QString& label, TDateTime& time, TDateTime initial);
bool DialogInputBool(const QString& caption, const QString& label, bool initial, bool& value);
