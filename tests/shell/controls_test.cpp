// Shared key routines, pickers, icons, the property inspector, positions and the screen editor.
#include "shelltest.h"

#include "libControls.h"
#include "libDialogs.h"
#include "libIcons.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

class ControlsTest : public ShellTest {
protected:
    // ProcessKeyDown takes the key by reference; it comes back 0 when consumed or unchanged when
    // passed on, and the helper returns that value.
    int key(TDateTimePicker* p, int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        int kk = k;
        ProcessKeyDown(p, kk, m);
        return kk;
    }
};

TEST_F(ControlsTest, DatePickerKeys)
{
    TDateTimePicker p;
    p.SetKind(dtkDate);
    // A date picker starts empty and shows NÃO INFORMADO.
    EXPECT_TRUE(p.IsNull());
    EXPECT_EQ(p.text(), QStringLiteral("NÃO INFORMADO"));
    p.setDate(QDate(2024, 3, 15));
    // A lists the holidays of the picker's year in one message, lines joined by CRLF with no
    // trailing break.
    EXPECT_EQ(key(&p, Qt::Key_A), 0);
    ASSERT_EQ(dialogs_->Texts().size(), 1);
    EXPECT_TRUE(dialogs_->LastText().startsWith(QStringLiteral("FERIADOS DE 2024\r\n")));
    EXPECT_TRUE(dialogs_->LastText().contains(QStringLiteral("segunda-feira, 01/01/2024: ")));
    EXPECT_FALSE(dialogs_->LastText().endsWith(QStringLiteral("\r\n")));
    // F lists only the holidays of the picker's month.
    EXPECT_EQ(key(&p, Qt::Key_F), 0);
    EXPECT_TRUE(dialogs_->LastText().startsWith(QStringLiteral("FERIADOS DE MARÇO\r\nsexta-feira, 29/03/2024: ")));
    p.setDate(QDate(2024, 6, 10));   // June 2024 has no national holiday
    EXPECT_EQ(key(&p, Qt::Key_F), 0);
    // No holiday in June means no new message: still one from A and one from F.
    EXPECT_EQ(dialogs_->Texts().size(), 2);
    // The keypad plus moves one day ahead.
    EXPECT_EQ(key(&p, Qt::Key_Plus, Qt::KeypadModifier), 0);
    EXPECT_EQ(p.date(), QDate(2024, 6, 11));
    EXPECT_EQ(key(&p, Qt::Key_Delete), 0);
    EXPECT_TRUE(p.IsNull());
    // T jumps to today.
    EXPECT_EQ(key(&p, Qt::Key_T), 0);
    EXPECT_EQ(p.date(), QDate::currentDate());
    // Read-only: Delete passes on and the value stays.
    p.setReadOnly(true);
    EXPECT_EQ(key(&p, Qt::Key_Delete), int(Qt::Key_Delete));
    EXPECT_FALSE(p.IsNull());
    // The plus on the main keyboard is no step.
    p.setReadOnly(false);
    EXPECT_EQ(key(&p, Qt::Key_Plus), int(Qt::Key_Plus));
}

TEST_F(ControlsTest, TimePickerStepsWrapAtMidnight)
{
    TDateTimePicker p;
    p.SetKind(dtkTime);
    // A time picker is not empty at the start; it shows 00:00.
    EXPECT_FALSE(p.IsNull());
    EXPECT_EQ(p.text(), QStringLiteral("00:00"));
    p.setTime(QTime(0, 30));
    // Keypad minus steps an hour back and wraps past midnight, 00:30 to 23:30; plus wraps forward
    // again.
    EXPECT_EQ(key(&p, Qt::Key_Minus, Qt::KeypadModifier), 0);
    EXPECT_EQ(p.time(), QTime(23, 30));
    EXPECT_EQ(key(&p, Qt::Key_Plus, Qt::KeypadModifier), 0);
    EXPECT_EQ(p.time(), QTime(0, 30));
    EXPECT_EQ(key(&p, Qt::Key_A), 0);   // consumed, no holidays for a time
    EXPECT_TRUE(dialogs_->Requests().isEmpty());
}

TEST_F(ControlsTest, DeleteClearsListCombosOnly)
{
    QComboBox list, editable;
    list.addItems({QStringLiteral("a"), QStringLiteral("b")});
    list.setCurrentIndex(1);
    editable.setEditable(true);
    editable.addItems({QStringLiteral("a")});
    int k = Qt::Key_Delete;
    EXPECT_TRUE(ProcessKeyDown(&list, k, Qt::NoModifier));
    // Delete on a list-only combo clears the choice and is consumed.
    EXPECT_EQ(list.currentIndex(), -1);
    k = Qt::Key_Delete;
    // An editable combo returns false and leaves the key, so its line edit handles Delete.
    EXPECT_FALSE(ProcessKeyDown(&editable, k, Qt::NoModifier));
    EXPECT_EQ(k, int(Qt::Key_Delete));
}

TEST_F(ControlsTest, EnterAsTabInAnyWindowButNotInAMemo)
{
    QWidget window;
    auto* l = new QVBoxLayout(&window);
    auto* e1 = new QLineEdit(&window);
    auto* memo = new QPlainTextEdit(&window);
    auto* e2 = new QLineEdit(&window);
    l->addWidget(e1);
    l->addWidget(memo);
    l->addWidget(e2);
    // InstallFormKeys makes Return move focus to the next control, like Tab.
    InstallFormKeys(&window);
    window.show();
    // The window must be active for the focus changes to land.
    QApplication::setActiveWindow(&window);
    e1->setFocus();
    SendKey(&window, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(QApplication::focusWidget(), memo);
    // In a memo Return is typed as a line break and focus stays.
    SendKey(&window, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("\n"));
}

TEST_F(ControlsTest, IconLoadByClass)
{
    QPushButton b;
    IconLoad(&b, 24);   // no "icon_ok.png": no error, no glyph
    EXPECT_TRUE(b.icon().isNull());
    EXPECT_TRUE(dialogs_->Requests().isEmpty());
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(QDir().mkpath(rootPath(QStringLiteral("Imagens"))));
    // Once Imagens/icon_ok.png exists, loading 24 gives the button an icon.
    ASSERT_TRUE(img.save(rootPath(QStringLiteral("Imagens/icon_ok.png"))));
    IconLoad(&b, 24);
    EXPECT_FALSE(b.icon().isNull());
    TImageList list;
    IconLoad(&list, 24);
    // An image list gains one image per call, two here; 103 adds nothing, as no file for it exists
    // here.
    IconLoad(&list, 24);
    EXPECT_EQ(list.Images.size(), 2);
    IconLoad(&list, 103);
    EXPECT_EQ(list.Images.size(), 2);
    QAction a(nullptr);
    // The same number also sets the icon of an action and the picture of a TImage.
    IconLoad(&a, 24);
    EXPECT_FALSE(a.icon().isNull());
    TImage image;
    IconLoad(&image, 24);
    EXPECT_FALSE(image.Picture().isNull());
    EXPECT_EQ(IconFileName(102), QStringLiteral("logo_pix.png"));
    // An unreadable picture keeps the control as it was and is reported.
    writeFile(QStringLiteral("Imagens/icon_cancel.png"), "not a picture");
    // cacheKey changes with a new icon, so an equal key shows the button kept its old one.
    const qint64 before = b.icon().cacheKey();
    IconLoad(&b, 25);
    EXPECT_EQ(b.icon().cacheKey(), before);
}

TEST_F(ControlsTest, PropertyGridWritesBack)
{
    QLineEdit target;
    target.setObjectName(QStringLiteral("ctnome"));
    TTIPropertyGrid grid;
    grid.SetTIObject(&target);
    // PropertyRow finds the row of a property by name; column 1 holds the value, and writing there
    // sets the property on the target.
    const int enabled = grid.PropertyRow(QStringLiteral("enabled"));
    const int text = grid.PropertyRow(QStringLiteral("text"));
    const int geometry = grid.PropertyRow(QStringLiteral("geometry"));
    ASSERT_GE(enabled, 0);
    ASSERT_GE(text, 0);
    ASSERT_GE(geometry, 0);
    grid.item(enabled, 1)->setText(QStringLiteral("False"));
    EXPECT_FALSE(target.isEnabled());
    grid.item(text, 1)->setText(QStringLiteral("Olá"));
    EXPECT_EQ(target.text(), QStringLiteral("Olá"));
    // geometry is read as left, top, width, height.
    grid.item(geometry, 1)->setText(QStringLiteral("1,2,30,40"));
    EXPECT_EQ(target.geometry(), QRect(1, 2, 30, 40));
    grid.item(enabled, 1)->setText(QStringLiteral("talvez"));   // refused: shows the current value again
    EXPECT_EQ(grid.item(enabled, 1)->text(), QStringLiteral("False"));
}

TEST_F(ControlsTest, PositionsFocusAndChildren)
{
    QWidget window;
    window.move(300, 200);
    auto* panel = new QWidget(&window);
    panel->move(20, 5);
    auto* label = new QLabel(panel);
    auto* edit = new QLineEdit(panel);
    edit->move(10, 7);
    // Without the screen flag positions add up through parents, 20 + 10 = 30 and 5 + 7 = 12; with
    // it the window's 300 and 200 are added too.
    EXPECT_EQ(GetControlLeftPos(edit, false), 30);
    EXPECT_EQ(GetControlLeftPos(edit, true), 330);
    EXPECT_EQ(GetControlTopPos(edit, false), 12);
    EXPECT_EQ(GetControlTopPos(edit, true), 212);
    window.show();
    QApplication::setActiveWindow(&window);
    // A QLabel takes no focus by default, so the first focusable child, the edit, gets it.
    SetFocusFirstControl(panel);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    (void)label;
    // Every descendant of the panel is destroyed.
    DestroyChildControls(panel);
    EXPECT_TRUE(panel->findChildren<QWidget*>().isEmpty());
}

TEST_F(ControlsTest, ScreenEditorOnlyForTheMasterUserAndTheCodeOfTheDay)
{
    QWidget window;
    window.setObjectName(QStringLiteral("frTeste"));
    auto* panel = new QWidget(&window);
    auto* unnamed = new QWidget(panel);
    auto* edit = new QLineEdit(unnamed);
    panel->setObjectName(QStringLiteral("pnDados"));
    edit->setObjectName(QStringLiteral("ctnome"));
    new QLabel(panel);   // no name: skipped
    window.show();
    QApplication::setActiveWindow(&window);

    int k = Qt::Key_E;
    // Without the hook nothing asks for a code.
    ProcessKeyDown(edit, k, Qt::ControlModifier);   // no login: nothing
    EXPECT_TRUE(dialogs_->Requests().isEmpty());

    // With the hook allowing it, Ctrl+E asks for the code of the day.
    SetScreenEditAllowedHook([] { return true; });
    dialogs_->Queue(QVariantMap{{QStringLiteral("ctinput"), QStringLiteral("errado")}});
    k = Qt::Key_E;
    ProcessKeyDown(edit, k, Qt::ControlModifier);
    ASSERT_EQ(dialogs_->Requests().size(), 1);   // the code prompt only, no message after a wrong code
    EXPECT_EQ(dialogs_->Requests()[0].caption, QStringLiteral("Edição de Tela"));
    EXPECT_EQ(dialogs_->Requests()[0].text, QStringLiteral("Senha para Edição"));

    dialogs_->Queue(QVariantMap{{QStringLiteral("ctinput"), ScreenEditCode(QDate::currentDate())}});
    // The right code leads to a second request, answered with ctnome, and then the property editor
    // window.
    dialogs_->Queue(QVariantMap{{QStringLiteral("cbcontrol"), QStringLiteral("ctnome")}});
    k = Qt::Key_E;
    ProcessKeyDown(edit, k, Qt::ControlModifier);
    ASSERT_EQ(dialogs_->Requests().size(), 3);
    const TDialogRequest editor = dialogs_->Requests()[2];
    EXPECT_EQ(editor.name, QStringLiteral("TBVControlEditor"));
    EXPECT_EQ(editor.caption, QStringLiteral("Editor de Propriedades"));

    TBVControlEditor e;
    e.Control = &window;
    // Only named widgets are listed, in tree order, but unnamed ones are searched through, so
    // ctnome inside the unnamed container is found.
    EXPECT_EQ(e.GetControlList(), QStringLiteral("pnDados\r\nctnome"));
    EXPECT_EQ(e.FindControl(QStringLiteral("ctnome")), edit);
    EXPECT_EQ(e.FindControl(QStringLiteral("nada")), nullptr);
    // The code changes from day to day and is 8 characters long.
    EXPECT_NE(ScreenEditCode(QDate(2024, 3, 1)), ScreenEditCode(QDate(2024, 3, 2)));
    EXPECT_EQ(ScreenEditCode(QDate(2024, 3, 1)).size(), 8);
}
