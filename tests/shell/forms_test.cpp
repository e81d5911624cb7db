// Code-built windows: rows, classes, validation, values, keys, the four-step dialog base.
#include "shelltest.h"

#include "libControls.h"
#include "libDialogs.h"
#include "libForms.h"
#include "libtrace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

// Fixture that adds nothing to ShellTest. dialogs_ from the base records message boxes and takes
// queued answers.
class FormsTest : public ShellTest {};

TEST_F(FormsTest, UnsupportedClassShowsMessageAndReturnsNothing)
{
    TBVForm f;
    f.FormStart(QStringLiteral("TESTE"), 450, true, false, true);
    // An unsupported class shows an error naming it and adds nothing, so a lookup by that name
    // finds no control.
    EXPECT_EQ(f.FormAddControl(QStringLiteral("x"), QStringLiteral("Y"), 0, QString(), QStringLiteral("TButton")), nullptr);
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("A classe TButton não é suportada por TBVForm!"));
    EXPECT_EQ(f.GetControl(QStringLiteral("x")), nullptr);
    // Class names compare without regard to case.
    EXPECT_NE(f.FormAddControl(QStringLiteral("e"), QStringLiteral("E"), 0, QString(), QStringLiteral("tedit")), nullptr);
}

TEST_F(FormsTest, RowsFollowPositionsAndCaptionIsTitleCased)
{
    TBVForm f;
    f.FormStart(QStringLiteral("CONFIRMAÇÃO DE DADOS"), 600, true, false, true);
    EXPECT_EQ(f.Window->windowTitle(), QStringLiteral("Confirmação de Dados"));
    // With no control added yet, the first row starts at y 1.
    EXPECT_EQ(f.GetLastPanelTop(), 1);
    QWidget* a = f.FormAddControl(QStringLiteral("a"), QStringLiteral("A:"), 1, QString(), QStringLiteral("TEdit"));
    QWidget* b = f.FormAddControl(QStringLiteral("b"), QStringLiteral("B:"), 2, QString(), QStringLiteral("TEdit"));
    QWidget* c = f.FormAddControl(QStringLiteral("c"), QStringLiteral("C:"), 0, QString(), QStringLiteral("TMemo"));
    QWidget* d = f.FormAddControl(QStringLiteral("d"), QStringLiteral("D:"), 1, QString(), QStringLiteral("TEdit"));
    QWidget* e = f.FormAddControl(QStringLiteral("e"), QStringLiteral("E:"), 1, QString(), QStringLiteral("TEdit"));
    // Positions are checked on each control's parent panel, which carries the geometry.
    const QRect ra = a->parentWidget()->geometry(), rb = b->parentWidget()->geometry(), rc = c->parentWidget()->geometry();
    // At width 600 the left half starts at x 2 and is 298 wide. The right half starts at 302 and
    // is 292 wide, reaching 594. A whole row spans 2 to 594. An edit row is 55 high, so c starts
    // at 1 + 55 = 56, and d at 56 + 100 = 156.
    EXPECT_EQ(ra, QRect(2, 1, 298, 55));
    EXPECT_EQ(rb, QRect(302, 1, 292, 55));
    EXPECT_EQ(rc, QRect(2, 56, 592, 100));   // whole row under the right half; a memo row is 100 high
    // A left half after a left half overlaps in the same row.
    EXPECT_EQ(d->parentWidget()->y(), 156);
    EXPECT_EQ(e->parentWidget()->y(), 156);
    // The tracked row top stays at 156 because d and e share that row.
    EXPECT_EQ(f.GetLastPanelTop(), 156);
    // Thirds.
    TBVForm g;
    g.FormStart(QStringLiteral("x"), 600, true, false, true);
    QWidget* t1 = g.FormAddControl(QStringLiteral("t1"), QString(), 3, QString(), QStringLiteral("TEdit"));
    QWidget* t2 = g.FormAddControl(QStringLiteral("t2"), QString(), 4, QString(), QStringLiteral("TEdit"));
    QWidget* t3 = g.FormAddControl(QStringLiteral("t3"), QString(), 5, QString(), QStringLiteral("TEdit"));
    // Thirds at 600: 198 wide at x 2 and x 202, and the last one 188 wide at 402, ending at 590.
    // Filling the last third ends the row, so the row top moves to 1 + 55 = 56.
    EXPECT_EQ(t1->parentWidget()->geometry(), QRect(2, 1, 198, 55));
    EXPECT_EQ(t2->parentWidget()->geometry(), QRect(202, 1, 198, 55));
    EXPECT_EQ(t3->parentWidget()->geometry(), QRect(402, 1, 188, 55));
    EXPECT_EQ(g.GetLastPanelTop(), 56);
}

TEST_F(FormsTest, RequiredControlsStopConfirmation)
{
    struct Case {
        const char* cls;
        const char* options;
        const char* caption;
        const char* message;
    };
    // The error names the field by its caption without the trailing colon. For the check box the
    // inner colon is also dropped, so "Aceito: sim:" becomes "Aceito sim". Options are matched
    // regardless of case, since "required;" is lowercase.
    const Case cases[] = {
        {"TComboBox", "REQUIRED;", "Forma:", "É necessário preencher o campo \"Forma\"!"},
        {"TCheckBox", "required;", "Aceito: sim:", "É necessário marcar o campo \"Aceito sim\"!"},
        {"TDateTimePicker", "TIME;REQUIRED;", "Hora:", "É necessário preencher o campo \"Hora\"!"},
        {"TDateTimePicker", "DATE;REQUIRED;", "Data:", "É necessário preencher o campo \"Data\"!"},
        {"TEdit", "REQUIRED;", "Nome:", "É necessário preencher o campo \"Nome\"!"},
        {"TFloatSpinEdit", "REQUIRED;", "Valor:", "É necessário preencher o campo \"Valor\"!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        dialogs_->Clear();
        TBVForm f;
        f.FormStart(QStringLiteral("x"), 450, true, false, true);
        // OK on Enter and Cancel on Esc. Only OK runs the required-field checks.
        f.FormButtons({fbOk, fbCancel}, {VK_RETURN, VK_ESCAPE}, false);
        f.FormAddControl(QStringLiteral("ct"), QString::fromUtf8(c.caption), 0, QString::fromLatin1(c.options),
                         QString::fromLatin1(c.cls));
        dialogs_->Queue(true);   // the user presses OK; the window stays open; the default answer cancels
        // False because the failed check kept the window open and the next, default answer
        // cancelled it. Each class must give exactly one error text.
        EXPECT_FALSE(f.FormShowModal());
        EXPECT_EQ(TextsOf(*dialogs_, TDialogKind::Error), QStringList{QString::fromUtf8(c.message)});
    }
}

TEST_F(FormsTest, CancelAndCustomResultsSkipValidation)
{
    TBVForm f;
    f.FormStart(QStringLiteral("x"), 450, true, false, true);
    f.FormButtons({fbOk, fbCancel, fbClose}, {VK_RETURN, VK_ESCAPE, VK_F2}, false);
    f.FormAddControl(QStringLiteral("ct"), QStringLiteral("Nome:"), 0, QStringLiteral("REQUIRED;"), QStringLiteral("TEdit"));
    // A queued button name presses that button. Close ends the dialog without checking the empty
    // required field, and ModalResult reports mrClose.
    dialogs_->Queue(QStringLiteral("btclose"));
    EXPECT_FALSE(f.FormShowModal());
    EXPECT_EQ(f.ModalResult(), mrClose);
    // A queued map fills the controls and confirms. With Nome filled, the check passes and no
    // error is shown.
    dialogs_->Queue(QVariantMap{{QStringLiteral("ct"), QStringLiteral("Ana")}});
    EXPECT_TRUE(f.FormShowModal());
    EXPECT_TRUE(TextsOf(*dialogs_, TDialogKind::Error).isEmpty());
}

TEST_F(FormsTest, ValuesByClassAndTypedGetters)
{
    TBVForm f;
    f.FormStart(QStringLiteral("x"), 450, true, false, true);
    auto* fl = qobject_cast<QDoubleSpinBox*>(f.FormAddControl(QStringLiteral("fl"), QString(), 0, QString(), QStringLiteral("TFloatSpinEdit")));
    auto* cb = qobject_cast<QComboBox*>(f.FormAddControl(QStringLiteral("cb"), QString(), 0, QString(), QStringLiteral("TComboBox")));
    auto* ck = qobject_cast<QCheckBox*>(f.FormAddControl(QStringLiteral("ck"), QStringLiteral("Ok"), 0, QString(), QStringLiteral("TCheckBox")));
    auto* dt = qobject_cast<TDateTimePicker*>(f.FormAddControl(QStringLiteral("dt"), QString(), 0, QStringLiteral("DATE;"), QStringLiteral("TDateTimePicker")));
    auto* dtt = qobject_cast<TDateTimePicker*>(f.FormAddControl(QStringLiteral("dtt"), QString(), 0, QString(), QStringLiteral("TDateTimePicker")));
    auto* sp = qobject_cast<QSpinBox*>(f.FormAddControl(QStringLiteral("sp"), QString(), 0, QString(), QStringLiteral("TSpinEdit")));
    ASSERT_TRUE(fl && cb && ck && dt && dtt && sp);
    fl->setValue(12.5);
    cb->addItems({QStringLiteral("A"), QStringLiteral("B")});
    cb->setCurrentIndex(1);
    ck->setChecked(true);
    sp->setValue(7);
    dtt->setDateTime(QDateTime(QDate(2024, 3, 10), QTime(12, 0)));
    EXPECT_EQ(f.GetValueInteger(QStringLiteral("fl")), 0);        // a float gives 0
    EXPECT_DOUBLE_EQ(f.GetValueFloat(QStringLiteral("fl")), 12.5);
    // The string form uses a comma as decimal separator, so 12.5 reads as 12,5.
    EXPECT_EQ(f.GetValueStr(QStringLiteral("fl")), QStringLiteral("12,5"));
    // For a combo box the float getter gives the selected index, 1, while the string getter gives
    // the item text, B.
    EXPECT_DOUBLE_EQ(f.GetValueFloat(QStringLiteral("cb")), 1);   // the selected index
    EXPECT_EQ(f.GetValueStr(QStringLiteral("cb")), QStringLiteral("B"));
    EXPECT_TRUE(f.GetValueBool(QStringLiteral("ck")));
    // A checked box reads as 1 through the integer getter.
    EXPECT_EQ(f.GetValueInteger(QStringLiteral("ck")), 1);
    EXPECT_EQ(f.GetValueInteger(QStringLiteral("sp")), 7);
    // A DATE picker starts empty and reads 0 until a value is set.
    EXPECT_TRUE(f.GetEmpty(QStringLiteral("dt")));
    EXPECT_EQ(f.GetValueDT(QStringLiteral("dt")), 0);
    dt->SetValue(DateFromQ(QDate(2024, 3, 10)));
    // GetValueDT and GetValueFloat both give the DateFromQ number for a date-only picker.
    EXPECT_EQ(f.GetValueDT(QStringLiteral("dt")), DateFromQ(QDate(2024, 3, 10)));
    EXPECT_DOUBLE_EQ(f.GetValueFloat(QStringLiteral("dt")), DateFromQ(QDate(2024, 3, 10)));
    EXPECT_DOUBLE_EQ(f.GetValueFloat(QStringLiteral("dtt")), 0);   // a date-and-time value is no number
    EXPECT_DOUBLE_EQ(f.GetValueDT(QStringLiteral("dtt")), DateTimeFromQ(QDateTime(QDate(2024, 3, 10), QTime(12, 0))));
    // Missing controls.
    EXPECT_FALSE(f.GetEmpty(QStringLiteral("zz")));
    EXPECT_FALSE(f.GetValue(QStringLiteral("zz")).isValid());
    EXPECT_EQ(f.GetValueStr(QStringLiteral("zz")), QString());
    // Two controls named alike: the last one answers.
    auto* e1 = qobject_cast<QLineEdit*>(f.FormAddControl(QStringLiteral("dup"), QString(), 0, QString(), QStringLiteral("TEdit")));
    auto* e2 = qobject_cast<QLineEdit*>(f.FormAddControl(QStringLiteral("dup"), QString(), 0, QString(), QStringLiteral("TEdit")));
    e1->setText(QStringLiteral("primeiro"));
    e2->setText(QStringLiteral("segundo"));
    EXPECT_EQ(f.GetValueStr(QStringLiteral("dup")), QStringLiteral("segundo"));
    // GetControl also returns the later control, so the first one can no longer be reached by this
    // name.
    EXPECT_EQ(f.GetControl(QStringLiteral("dup")), e2);
}

namespace {
// Exercises the four steps of TFormPadrao. CreateControls builds the field, ValidForm can keep the
// window open with a warning, and Confirmed or Canceled runs at the end. Execute then reports
// FormConfirmed.
class TFormNome : public TFormPadrao {
public:
    QString Nome;
    int confirmed = 0, canceled = 0;
    bool Execute()
    {
        ExecuteForm(QStringLiteral("NOME DO CLIENTE"), 400, false, false);
        return FormConfirmed;
    }
    void CreateControls() override
    {
        FormAddControl(QStringLiteral("ctnome"), QStringLiteral("Nome:"), 0, QString(), QStringLiteral("TEdit"));
    }
    bool ValidForm() override
    {
        // Fewer than three characters fail: Jo has 2 and is refused, Joana has 5 and passes.
        if (GetValueStr(QStringLiteral("ctnome")).size() < 3) {
            DialogWarning(QStringLiteral("Nome curto!"));
            return false;
        }
        return true;
    }
    void Confirmed() override
    {
        ++confirmed;
        Nome = GetValueStr(QStringLiteral("ctnome"));
    }
    void Canceled() override { ++canceled; }
};
}

TEST_F(FormsTest, FormPadraoIsCancelledUnlessScripted)
{
    dialogs_->Queue(true);   // a queued answer is not for a TFormPadrao
    TFormNome a;
    EXPECT_FALSE(a.Execute());
    EXPECT_EQ(a.canceled, 1);
    // Without a script the form ends cancelled, runs Canceled once and shows no message box.
    EXPECT_TRUE(dialogs_->Requests().isEmpty());

    SetFormPadraoScript([](TFormPadrao& f) {
        // The control already exists when the script runs, so CreateControls has been called
        // before the script.
        EXPECT_NE(f.GetControl(QStringLiteral("ctnome")), nullptr);
        return QVariant(QVariantMap{{QStringLiteral("ctnome"), QStringLiteral("Joana")}});
    });
    TFormNome b;
    EXPECT_TRUE(b.Execute());
    EXPECT_EQ(b.Nome, QStringLiteral("Joana"));
    EXPECT_EQ(b.confirmed, 1);

    // Values that do not validate keep the window open: the script is not asked again, it ends cancelled.
    SetFormPadraoScript([](TFormPadrao&) { return QVariant(QVariantMap{{QStringLiteral("ctnome"), QStringLiteral("Jo")}}); });
    TFormNome c;
    EXPECT_FALSE(c.Execute());
    // Canceled runs once, after the warning that ValidForm showed.
    EXPECT_EQ(c.canceled, 1);
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("Nome curto!"));
}

namespace {
struct TFormNomeEnter : TFormNome {
    bool Run()
    {
        ExecuteForm(QStringLiteral("x"), 400, true, true);   // OK only, on Enter
        return FormConfirmed;
    }
};
}

TEST_F(FormsTest, RealWindowIgnoresTheReleaseOfTheEnterThatOpenedIt)
{
    useRealForms();
    QWidget other;
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Simulates the Enter press that opens the dialog from another window, so KeyEnterDown reports
    // Enter as held.
    QApplication::sendEvent(&other, &down);   // Enter pressed in another window opens the dialog
    ASSERT_TRUE(KeyEnterDown());
    bool openAfterRelease = false;
    QString buttonCaption;
    WhenModal([&](QWidget* w) {
        if (auto* b = w->findChild<QPushButton*>(QStringLiteral("btok"))) buttonCaption = b->text();
        TypeText(w, QStringLiteral("José"));
        // The release of that same Enter reaches the dialog. It must not confirm, so the window is
        // still visible afterwards.
        SendKey(w, Qt::Key_Return, QString(), Qt::NoModifier, false, true);   // the release of that Enter
        openAfterRelease = w->isVisible();
        // A fresh press confirms. José has 4 characters, so validation passes and Confirmed stores
        // it.
        SendKey(w, Qt::Key_Return);   // the next Enter confirms
    });
    TFormNomeEnter f;
    EXPECT_TRUE(f.Run());
    EXPECT_TRUE(openAfterRelease);
    // A button with a key shows that key in its caption.
    EXPECT_EQ(buttonCaption, QStringLiteral("OK (ENTER)"));
    EXPECT_EQ(f.Nome, QStringLiteral("José"));
}

TEST_F(FormsTest, RealWindowKeysEnterAsTabMemoAndAllowedCharacters)
{
    useRealForms();
    TBVForm f;
    f.FormStart(QStringLiteral("x"), 450, true, true, true);
    f.FormButtons({fbOk, fbCancel}, {VK_F2, VK_ESCAPE}, false);
    // Only digits and the comma are accepted in plain edits. The memo, checked below, is exempt.
    f.AllowedChars = QStringLiteral("0123456789,");
    auto* a = qobject_cast<QLineEdit*>(f.FormAddControl(QStringLiteral("a"), QStringLiteral("A"), 0, QString(), QStringLiteral("TEdit")));
    auto* m = qobject_cast<QPlainTextEdit*>(f.FormAddControl(QStringLiteral("m"), QStringLiteral("M"), 0, QString(), QStringLiteral("TMemo")));
    f.FirstFocus = a;
    QWidget* focusAfterEnter = nullptr;
    WhenModal([&](QWidget* w) {
        // Typing 1a2,-3. keeps 12,3, and the backspace removes the 3, leaving 12, as checked
        // below.
        TypeText(w, QStringLiteral("1a2,-3."));
        SendKey(w, Qt::Key_Backspace);
        // In a plain edit, Enter moves focus to the next control (the memo) instead of confirming.
        SendKey(w, Qt::Key_Return);
        focusAfterEnter = QApplication::focusWidget();
        TypeText(w, QStringLiteral("xy"));
        // In the memo, Enter inserts a line break instead of moving focus, so z lands on a second
        // line.
        SendKey(w, Qt::Key_Return, QStringLiteral("\r"));
        TypeText(w, QStringLiteral("z"));
        SendKey(w, Qt::Key_Escape);   // Esc closes: Cancel owns Esc
    });
    EXPECT_FALSE(f.FormShowModal());
    EXPECT_EQ(f.ModalResult(), mrCancel);
    EXPECT_EQ(a->text(), QStringLiteral("12,"));   // letters, "-" and "." refused; backspace allowed
    EXPECT_EQ(focusAfterEnter, m);
    EXPECT_EQ(m->toPlainText(), QStringLiteral("xy\nz"));   // a memo takes any character and Enter
}
