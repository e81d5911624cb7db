#pragma once
// Windows built in code: TBVForm (rows of labelled controls made by class name, a bar of buttons whose
// captions carry their keys, required-control validation, values read back by control name),
// TFormPadrao (the four-step dialog base), the button menu, the status panel, the progress window,
// and the shared key routines of every window (Enter as Tab, the common keys, the screen editor).
//
// Every modal TBVForm is answered by the dialog seam's provider when that provider is scripted (tests,
// the services mode): a standard dialog asks the provider with a TDialogKind::Input request named
// after the dialog and answers from its queue; a TFormPadrao descendant is answered by the
// FormPadrao script hook, "cancelled" unless a test installs one.
#include "libDateTime.h"
#include "libInterface.h"
#include "libProgress.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QPushButton;
class QKeyEvent;

// Key codes of the program's windows (the classic virtual-key numbers).
constexpr int VK_BACK = 8;
constexpr int VK_TAB = 9;
constexpr int VK_RETURN = 13;
constexpr int VK_ESCAPE = 27;
constexpr int VK_END = 35;
constexpr int VK_HOME = 36;
constexpr int VK_DELETE = 46;
constexpr int VK_F1 = 112;
constexpr int VK_F2 = 113;
constexpr int VK_F12 = 123;
// The key code of a Qt key (0 for keys without one); Enter and Return are both VK_RETURN.
int KeyToVK(int qtKey);

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrReprint = 80;
constexpr int mrClose = 81;

enum TBVFormButtonType : qint32 { fbSave, fbCancel, fbOk, fbYes, fbNo, fbReprint, fbClose };

// The caption that a key adds to a standard button's caption (" (ENTER)", " (ESC)", " (F1)" ...).
QString FormKeyCaption(int key);

struct TBVFormControl {
    bool Required = false;
    QPointer<QWidget> Control;
    QString Caption;
    QString Name;
    QString ClassName;   // upper case
};

struct TBVFormButton {
    QString Name;
    QPointer<QAbstractButton> Control;
    int Key = 0;
    int ModalResult = 0;
};

class TBVForm;

// The window of a TBVForm.
class TBVFormWindow : public QDialog {
    Q_OBJECT
public:
    TBVFormWindow(TBVForm* owner);
    TBVForm* Owner() const { return owner_; }
protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
private:
    TBVForm* owner_;
};

class TBVForm {
public:
    TBVForm();
    virtual ~TBVForm();
    TBVForm(const TBVForm&) = delete;
    TBVForm& operator=(const TBVForm&) = delete;

    bool EnterHeld = false;
    bool EscCloses = false;
    QString AllowedChars;
    QPointer<QWidget> FirstFocus;
    bool SelectAll = true;
    QPointer<TBVFormWindow> Window;
    QPointer<QWidget> Body;
    QPointer<QWidget> LastPanel;
    QPointer<QWidget> LastControl;
    std::function<void(TBVForm*)> OnValidate;
    TBVApplyThemeObject* Theme = nullptr;   // a theme of the window's own (not owned)
    bool Valid = false;
    // The name under which a scripted provider sees this window ("DialogInputFloat", "ShowDialog" ...).
    QString DialogName = QStringLiteral("TBVForm");

    void FormStart(const QString& caption, int width, bool dialog, bool escCloses, bool themed);
    QWidget* FormAddControl(const QString& name, const QString& caption, int position, const QString& options,
                            const QString& className);
    QAbstractButton* FormAddButton(QWidget* parent, const QString& name, const QString& caption, int icon, int key,
                                   int modalResult, bool focusable);
    void FormButtons(const QList<TBVFormButtonType>& types, const QList<int>& keys, bool focusable);
    bool FormShowModal();
    void FormShowNormal();
    void FormFinish();

    int GetLastPanelTop() const;
    QWidget* GetControl(const QString& name) const;
    bool GetEmpty(const QString& name) const;
    QVariant GetValue(const QString& name) const;
    QString GetValueStr(const QString& name) const;
    TDateTime GetValueDT(const QString& name) const;
    double GetValueFloat(const QString& name) const;
    int GetValueInteger(const QString& name) const;
    bool GetValueBool(const QString& name) const;
    void SetFocus(const QString& name);
    // Puts a value into the named control (scripted answers; tests). False when there is no control.
    bool SetValue(const QString& name, const QVariant& value);

    const QList<TBVFormControl>& Controls() const { return controls_; }
    const QList<TBVFormButton>& Buttons() const { return buttons_; }
    // The modal result the window closed with.
    int ModalResult() const { return modalResult_; }
    QString Caption() const { return caption_; }

    // Internal: key handling and button clicks of the window.
    bool HandleKey(QWidget* receiver, QKeyEvent* event);
    void FormButtonClick(const QString& buttonName);
    void DoValidate();
    void PrepareShow();
    void OnShow();
protected:
    // The answer of a scripted provider when the window would be shown modally: an invalid value
    // cancels; true confirms as it is; false cancels; an int is a modal result; a text names the button
    // pressed; a map puts values into the controls (by name) and confirms, or presses the button named
    // by its "Button" entry, or gives its "ModalResult".
    virtual QVariant ScriptedAnswer();
    // Runs the scripted answer against the window; the modal result.
    int ApplyScripted(const QVariant& answer);
private:
    const TBVFormControl* find(const QString& name) const;
    QVariant valueOf(const TBVFormControl& c, bool indexForm) const;
    QList<TBVFormControl> controls_;
    QList<TBVFormButton> buttons_;
    QString caption_;
    int width_ = 0;
    int modalResult_ = mrNone;
    class KeyFilter;
    std::unique_ptr<KeyFilter> filter_;
};

// The base of the dialogs built in code. A descendant overrides the four steps and starts the dialog
// from an Execute of its own through ExecuteForm.
class TFormPadrao : public TBVForm {
public:
    bool FormConfirmed = false;   // the outcome of ExecuteForm

    virtual bool ValidForm() { return true; }
    virtual void CreateControls() {}
    virtual void Confirmed() {}
    virtual void Canceled() {}

    // Runs the whole dialog: OK only leaves out the Cancel button (Esc); Enter confirms binds OK to
    // Enter instead of F2.
    void ExecuteForm(const QString& caption, int width, bool okOnly, bool enterConfirms);
protected:
    QVariant ScriptedAnswer() override;
private:
    bool property_asked_ = false;
};

// The hook that answers TFormPadrao descendants while the provider is scripted; nullptr answers them
// "cancelled". The hook receives the built dialog (its controls exist) and answers as a scripted
// provider does (see TBVForm::ScriptedAnswer).
using TFormPadraoScript = std::function<QVariant(TFormPadrao&)>;
void SetFormPadraoScript(TFormPadraoScript script);

// A menu window of up to eleven buttons on F2 to F12 and a close button on Esc.
class TBVFormButtons {
public:
    TBVFormButtons();
    ~TBVFormButtons();
    void Start(const QString& caption, int width);
    void AddButton(const QString& name, const QString& caption, int icon);
    void Execute(QString& chosen);
    void Finish();
    TBVForm* Form() const { return form_.get(); }
    int Count() const { return count_; }
private:
    int count_ = 0;
    std::unique_ptr<TBVForm> form_;
    QString names_[12], captions_[12], keyCaptions_[12];
    int icons_[12] = {}, results_[12] = {}, keys_[12] = {};
};

// A panel with a message and a "CANCELAR" button over the active window while a long task runs.
class TBVPanelStatus {
public:
    ~TBVPanelStatus();
    void Start();
    void Status(const QString& text);
    void Finish();
    bool Cancelled = false;
    QWidget* Panel() const { return panel_; }
private:
    QPointer<QWidget> panel_;
    QPointer<QLabel> label_;
    QPointer<QPushButton> button_;
};

// A small borderless window on top, with a message and an optional bar, shown without blocking.
class TBVFormProgress : public TBVProgress {
public:
    ~TBVFormProgress() override;
    void StartProgress(const QString& caption, bool withBar, int maximum) override;
    void StatusProgress(const QString& text, int position) override;
    void FinishProgress() override;
    int GetAtualPosition() const override;
    TBVForm* Form() const { return form_.get(); }
private:
    std::unique_ptr<TBVForm> form_;
    QPointer<QLabel> label_;
    QPointer<QProgressBar> bar_;
};

// Installs the shell's parts of the program-wide machinery: the Enter-key tracker and the progress
// window as the implementation of the core progress reporter. Called once after QApplication exists.
void FormsInstall();
// True while the Enter key is down (tracked by an application-wide event filter).
bool KeyEnterDown();

// --- Shared form routines

// The common keys of every window; a consumed key is set to 0 (answers true). Keys are Qt key codes;
// the keypad is told by Qt::KeypadModifier.
bool ProcessKeyDown(QWidget* control, int& key, Qt::KeyboardModifiers shift);
// Enter moves the focus to the next control of the active window, except in a memo; a consumed key
// is set to 0 (answers true).
bool EnterAsTab(int& key);
// Routes a window's key presses through ProcessKeyDown and EnterAsTab before its own handling.
void InstallFormKeys(QWidget* window);

// The screen editor: allowed only for the master user (the login sets the hook); the code of the day.
void SetScreenEditAllowedHook(std::function<bool()> hook);
bool ScreenEditAllowed();
QString ScreenEditCode(const QDate& day);

// Shows the national holidays of the year, or of the month, of a date ("FERIADOS DE ..."); nothing
// when the period has none.
void ShowHolidays(const QDate& shown, bool wholeYear);
// Lines of the national holidays of a period, "domingo, 01/01/2023: ..." (empty when none).
QString HolidayLines(const QDate& first, const QDate& last);

class TBVControlEditor {
public:
    QWidget* Control = nullptr;
    class TTIPropertyGrid* PropertyGrid = nullptr;
    void EditControlForm(QWidget* window);
    void CreateFormEditor();
    QString GetControlList() const;
    QWidget* FindControl(const QString& name) const;
    void ComboChange(const QString& text);
};

void MakeFrame(bool keepThemeColor, QWidget* outerPanel, QWidget* innerPanel, QWidget* titleBar, QLabel* titleLabel,
               TBVThemeColor themeColor, bool themeButtons);
void SetFocusFirstControl(QWidget* container);
int GetControlLeftPos(QWidget* control, bool onScreen);
int GetControlTopPos(QWidget* control, bool onScreen);
void DestroyChildControls(QWidget* container);
