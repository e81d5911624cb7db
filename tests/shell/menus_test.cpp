// The button menu, the status panel and the progress window.
#include "shelltest.h"

#include "libForms.h"
#include "libProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

// Fixture that adds nothing to ShellTest.
class MenusTest : public ShellTest {};

namespace {
// Orders buttons by their y in window coordinates, so captions come top to bottom whatever order
// the children were created in.
QStringList buttonCaptionsTopDown(QWidget* w)
{
    QList<QPushButton*> bs = w->findChildren<QPushButton*>();
    std::sort(bs.begin(), bs.end(), [](QPushButton* a, QPushButton* b) {
        return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
    });
    QStringList out;
    for (QPushButton* b : bs) out << b->text();
    return out;
}
}

TEST_F(MenusTest, ButtonMenuAnswersItsFunctionKeys)
{
    useRealForms();
    QStringList captions;
    WhenModal([&](QWidget* w) {
        captions = buttonCaptionsTopDown(w);
        // F3 belongs to the second button. Buttons take F2, F3 and F4 in order, and the close
        // button takes Esc.
        SendKey(w, Qt::Key_F3);
    });
    TBVFormButtons m;
    m.Start(QStringLiteral("PAGAMENTO COM CARTÃO"), 400);
    m.AddButton(QStringLiteral("credito"), QStringLiteral("CRÉDITO"), 41);
    m.AddButton(QStringLiteral("debito"), QStringLiteral("DÉBITO"), 41);
    m.AddButton(QStringLiteral("pix"), QStringLiteral("PIX"), 102);
    QString chosen;
    m.Execute(chosen);
    m.Finish();
    EXPECT_EQ(chosen, QStringLiteral("debito"));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("CRÉDITO F2"), QStringLiteral("DÉBITO F3"), QStringLiteral("PIX F4"),
                                     QStringLiteral("FECHAR ESC")}));

    // Esc closes with no choice, and chosen is reset to empty even though it still held debito.
    WhenModal([&](QWidget* w) { SendKey(w, Qt::Key_Escape); });
    TBVFormButtons n;
    n.Start(QStringLiteral("x"), 400);
    n.AddButton(QStringLiteral("a"), QStringLiteral("A"), 24);
    n.Execute(chosen);
    EXPECT_EQ(chosen, QString());
}

TEST_F(MenusTest, ElevenButtonsAtMost)
{
    TBVFormButtons m;
    m.Start(QStringLiteral("x"), 400);
    // Twelve adds: one error is reported, and the button list checked below has twelve entries.
    for (int i = 1; i <= 12; ++i) m.AddButton(QStringLiteral("b%1").arg(i), QStringLiteral("B%1").arg(i), 24);
    EXPECT_EQ(TextsOf(*dialogs_, TDialogKind::Error).size(), 1);
    dialogs_->Queue(QStringLiteral("b11"));   // scripted: the button pressed
    QString chosen;
    m.Execute(chosen);
    EXPECT_EQ(chosen, QStringLiteral("b11"));
    const QList<TBVFormButton>& bs = m.Form()->Buttons();
    ASSERT_EQ(bs.size(), 12);   // eleven and the close button
    // The eleventh button takes F12, one key per button counting up from F2.
    EXPECT_EQ(bs[10].Key, VK_F12);
    EXPECT_EQ(bs[10].Control->text(), QStringLiteral("B11 F12"));
}

TEST_F(MenusTest, ProgressWindowShowsMaximumPositionAndText)
{
    auto p = CreateProgress();   // the shell's window, installed by FormsInstall
    auto* window = dynamic_cast<TBVFormProgress*>(p.get());
    ASSERT_NE(window, nullptr);
    // Maximum 50, with the second argument true. The noBar case below passes false, and there
    // StatusProgress leaves the position at 0.
    window->StartProgress(QStringLiteral("Copiando base de dados"), true, 50);
    ASSERT_TRUE(window->Form() && window->Form()->Window);
    QWidget* w = window->Form()->Window;
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    auto* bar = w->findChild<QProgressBar*>(QStringLiteral("progresso"));
    auto* label = w->findChild<QLabel*>(QStringLiteral("label"));
    ASSERT_TRUE(bar && label);
    EXPECT_EQ(bar->maximum(), 50);
    for (int i = 1; i <= 50; ++i) {
        window->StatusProgress(QStringLiteral("Copiando registro %1").arg(i), i);
        if (i == 20) {
            EXPECT_EQ(bar->value(), 20);
            EXPECT_EQ(label->text(), QStringLiteral("Copiando registro 20"));
            EXPECT_EQ(window->GetAtualPosition(), 20);
        }
    }
    // The QPointer becomes null when the window is deleted, so this checks that FinishProgress
    // destroys it.
    QPointer<QWidget> guard(w);
    window->FinishProgress();
    EXPECT_TRUE(guard.isNull());
    window->FinishProgress();   // harmless twice

    TBVFormProgress noBar;
    noBar.StartProgress(QStringLiteral("Aguarde"), false, 10);
    noBar.StatusProgress(QStringLiteral("..."), 5);
    EXPECT_EQ(noBar.GetAtualPosition(), 0);
}

TEST_F(MenusTest, StatusPanelCancel)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    QApplication::setActiveWindow(&window);
    TBVPanelStatus s;
    s.Start();
    ASSERT_NE(s.Panel(), nullptr);
    // The panel is centred in the 800 by 600 window: 500 by 250 at x = (800 - 500) / 2 = 150, y =
    // (600 - 250) / 2 = 175.
    EXPECT_EQ(s.Panel()->geometry(), QRect(150, 175, 500, 250));
    s.Status(QStringLiteral("Processando 1 de 3"));
    EXPECT_EQ(s.Panel()->findChild<QLabel*>()->text(), QStringLiteral("Processando 1 de 3"));
    // Clicking the panel's button sets Cancelled and hides the panel. Later Status calls do not
    // show it again.
    s.Panel()->findChild<QPushButton*>()->click();
    EXPECT_TRUE(s.Cancelled);
    EXPECT_FALSE(s.Panel()->isVisible());
    s.Status(QStringLiteral("Processando 2 de 3"));
    EXPECT_FALSE(s.Panel()->isVisible());
    QPointer<QWidget> guard(s.Panel());
    // Finish deletes the panel, which the guard confirms.
    s.Finish();
    EXPECT_TRUE(guard.isNull());
}
