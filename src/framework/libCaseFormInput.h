#pragma once
// The record edit window of every module: pages by field group, one row layout computed by the
// fields, field buttons (lookups, list maintenance of combo tables, attached files, entity buttons),
// the hint of the focused control, and save (F2), save-and-insert (F9) and cancel (Esc).
#include "libCase.h"

#include <QCheckBox>
#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QMenu;
class TBVDataLink;
class TImage;

// A check box bound to a column: checked writes the checked value, unchecked the unchecked one.
class TCaseDBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TCaseDBCheckBox(QWidget* parent = nullptr);
    TBVDataLink* Link() const { return link_; }
    QString ValueChecked = QStringLiteral("1"), ValueUnchecked = QStringLiteral("0");

private:
    TBVDataLink* link_;
    bool loading_ = false;
};

class TfrCaseInput : public QDialog, public TCaseWindow {
    Q_OBJECT
public:
    explicit TfrCaseInput(QWidget* parent = nullptr);
    ~TfrCaseInput() override;

    TCaseForm* Module = nullptr;
    bool Busy = false;
    QTabWidget* PageControl = nullptr;
    int RowTop = 0;
    int ControlsBottom = 0;
    bool Widened = false;
    QString FocusFieldName;
    bool HideSaveInsert = false;
    QWidget* TitleBar = nullptr;

    QLabel* pnTitle = nullptr;
    QWidget* pnImage = nullptr;
    TImage* imFoto = nullptr;
    QWidget* pnData = nullptr;
    QWidget* pnDica = nullptr;
    QLabel* lbDica = nullptr;
    QWidget* pnButtons = nullptr;
    QPushButton* btSalva = nullptr;
    QPushButton* btSalvaInclui = nullptr;
    QPushButton* btCancela = nullptr;
    QPushButton* btImgAbre = nullptr;
    QPushButton* btImgApaga = nullptr;
    QPushButton* btImgNet = nullptr;
    QPushButton* btImgSalva = nullptr;
    QMenu* PopMais = nullptr;

    void InputStart(TCaseForm* module);
    // Every time the window is shown: buttons, image, focus, lists and memos.
    void FormShow();
    void btSalvaClick();
    void btSalvaIncluiClick();
    void btCancelaClick();
    void AutoLookupButtonClick(QWidget* button);
    void FileButtonClick(QWidget* button);
    void FieldButtonClick(QWidget* button);
    void LookupButtonClick(QWidget* button);
    TCaseField* GetFieldByControl(QWidget* control);
    QWidget* FindPage(const QString& name) const;
    // The container of a page's controls (the panel inside its scroll box).
    QWidget* PageContainer(const QString& name) const;

    // TCaseWindow.
    void StartWindow(TCaseForm* module) override { InputStart(module); }
    TCaseModalResult ShowModal() override;
    void RefreshInput(const QString& focusField, bool hideSaveInsert) override;
    void DisableCancel(bool flag) override;

    // Keys of the window (Qt key codes): true when consumed.
    bool KeyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void AddPage(const QString& name, int kind);
    void MakeField(TCaseField* field);
    void save(int result);
    void moveFocusAndBack();
    void controlEnter(QWidget* control);
    void controlExit(QWidget* control);
    QPushButton* fieldButton(TCaseField* field, QWidget* control, const QString& name, int icon, int fromRight,
                             void (TfrCaseInput::*click)(QWidget*));
    bool closing_ = false;
    int formWidth_ = 700;
};

// The hook a list value rename or merge uses to keep to the rows the logged company may see: it
// answers the condition (no "WHERE") appended to the UPDATE of the field's own table, empty for
// all rows. None until the company sharing filter installs it.
using TCaseListScopeHook = std::function<QString(TCaseForm* module, const QString& table)>;
void SetCaseListScopeHook(TCaseListScopeHook hook);
TCaseListScopeHook CaseListScopeHook();

// The themed title bar of a record window, when the theme draws its own title bars: the caption
// and the "   MAIS..." button that opens the window's menu. Null when the theme draws none.
QWidget* CaseWindowTitleBar(QWidget* window, const QString& caption, QMenu* mais);
// Writes the caption into the window's themed title bar, if it has one.
void CaseWindowTitleCaption(QWidget* window, const QString& caption);
