// The access-code prompt as a window (keys, capitals, the empty-code refusal), the permission
// list test and the back-off table.
#include "testsupport.h"

#include "formUsuLogin.h"
#include "uniDataUsuario.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {
// A GUI provider stand-in: the prompt shows itself and only the messages are recorded.
class GuiRecorder : public TBVScriptedDialogProvider {
public:
    // The only override; the messages are kept by the base class, and the test reads them back
    // through Clear and LastText.
    bool Scripted() const override { return false; }
};
// Sends a press and then a release through QApplication::sendEvent, so the widget has handled both
// before key returns and results can be checked right away; text is the typed character for
// letters and stays empty for Return, F2 and Escape.
void key(QWidget* w, int k, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}
} // namespace

class PromptTest : public MercatorTest {};

TEST_F(PromptTest, KeysCapitalsAndTheEmptyCode)
{
    auto gui = std::make_shared<GuiRecorder>();
    SetDialogProvider(gui);
    // Return and F2 must behave alike: with no code the prompt refuses with a message, stays open
    // and remains Rejected; after typing, the same key accepts.
    for (int k : {Qt::Key_Return, Qt::Key_F2}) {
        // A new prompt each round, so the acceptance from the previous key does not carry over.
        TfrUsuLogin p;
        p.show();
        EXPECT_EQ(p.findChild<QLineEdit*>(QStringLiteral("edSenha"))->echoMode(), QLineEdit::Password);
        // Cleared just before the key, so LastText can only be the refusal raised by this key.
        gui->Clear();
        key(p.edSenha, k);
        EXPECT_EQ(gui->LastText(), QStringLiteral("Informe o código ou senha de acesso!")) << k;
        EXPECT_EQ(p.result(), QDialog::Rejected);
        EXPECT_TRUE(p.isVisible());
        key(p.edSenha, Qt::Key_A, QStringLiteral("a"));
        key(p.edSenha, Qt::Key_Space, QStringLiteral(" "));
        key(p.edSenha, Qt::Key_B, QStringLiteral("b"));
        // Typed "a b" reads back as "A B": letters become capitals and the space is kept.
        EXPECT_EQ(p.Code(), QStringLiteral("A B"));
        key(p.edSenha, k);
        EXPECT_EQ(p.result(), QDialog::Accepted) << k;
    }
    // Title and button texts are checked before the prompt is shown; Escape then rejects it and
    // hides it.
    TfrUsuLogin p;
    EXPECT_EQ(p.Title(), QStringLiteral("Acesso ao Sistema"));
    ASSERT_NE(p.findChild<QPushButton*>(QStringLiteral("btAcessa")), nullptr);
    EXPECT_EQ(p.btAcessa->text(), QStringLiteral("ACESSA F2"));
    EXPECT_EQ(p.btCancela->text(), QStringLiteral("CANCELA ESC"));
    p.show();
    key(p.edSenha, Qt::Key_Escape);
    EXPECT_EQ(p.result(), QDialog::Rejected);
    EXPECT_FALSE(p.isVisible());
}

// The identifier must appear as a whole in the list, ignoring case: "{VENDA}" is not inside
// "{VENDA-ADD}" because its closing brace does not match, "{VENDA-ADD}" is longer than "{VENDA}",
// an identifier without braces is still found inside a braced entry, and an empty list blocks
// nothing.
TEST(PermissionList, BlockedWhenTheIdentifierOccursLetterCaseIgnored)
{
    struct Case {
        const char* id;
        const char* list;
        bool blocked;
    } cases[] = {
        {"{VENDA-DEL}", "{venda-del}", true},
        {"{VENDA}", "{VENDA-ADD}", false},
        {"{VENDA-ADD}", "{VENDA}", false},
        {"{VENDA}", "{PDV-ACAO-GAVETA}{VENDA}", true},
        {"PDV-ADICIONAL-COMANDAFUNCIONADIO", "{PDV-ADICIONAL-COMANDAFUNCIONADIO}", true},
        {"{VENDA}", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCaseUsuario::BlockedModulePermissions(QString::fromLatin1(c.id), QString::fromLatin1(c.list)), c.blocked)
            << c.id << " in " << c.list;
}

TEST(LoginBackoff, WaitGrowsAfterFiveWrongCodesUpToThirtySeconds)
{
    // Pairs of wrong-code count and expected wait in milliseconds: no wait below five, 1000 at
    // five, then doubling with each further failure (6 gives 2000, 8 gives 8000, 9 gives 16000),
    // and capped at 30000 from ten on, where doubling would give 32000.
    const std::pair<int, int> table[] = {{0, 0}, {4, 0}, {5, 1000}, {6, 2000}, {8, 8000}, {9, 16000}, {10, 30000}, {50, 30000}};
    for (auto [n, ms] : table) EXPECT_EQ(LoginBackoff(n).count(), ms) << n;
}
