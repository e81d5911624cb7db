/*
 * A fixed-size login dialog that asks for one access code or password, turns letters to capitals
 * as they are typed and accepts only a non-blank entry. Button clicks and key handling both run
 * inside guardedNoDepth. Keys typed into the edit box or the buttons reach eventFilter first,
 * which passes them to handleKey. Enter presses the access button at once, while Escape and F2 are
 * held back on press and acted on when released. Execute shows the dialog modally, or, when the
 * dialog provider is scripted, takes the code from scripted answers and presses the access button
 * as a user would.
 */
#include "formUsuLogin.h"

#include "libDialogSeam.h"
#include "libForms.h"
#include "libIcons.h"
#include "libInterface.h"
#include "libsystem.h"
#include "libtrace.h"

#include <QHBoxLayout>
#include <QValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Typed letters arrive in capitals.
class UpperValidator : public QValidator {
public:
    using QValidator::QValidator;
    // The returned state is always Acceptable, so nothing is rejected; the validator only rewrites
    // the text. For example, typing "abc1" leaves "ABC1" in the box.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};
} // namespace

// Builds a three-part vertical layout: a 50-pixel title label, a middle row with the image panel
// and the stretching code panel, and a 60-pixel button bar.
TfrUsuLogin::TfrUsuLogin(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frUsuLogin"));
    setWindowTitle(QStringLiteral("Login"));
    setFixedSize(419, 302);
    setProperty("BorderStyle", QStringLiteral("bsDialog"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    pnTitle = new QLabel(QStringLiteral("Acesso ao Sistema"), this);
    pnTitle->setObjectName(QStringLiteral("pnTitle"));
    pnTitle->setFixedHeight(50);
    pnTitle->setAlignment(Qt::AlignCenter);
    root->addWidget(pnTitle);

    auto* middle = new QWidget(this);
    auto* mid = new QHBoxLayout(middle);
    Panel1 = new QWidget(middle);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* p1 = new QVBoxLayout(Panel1);
    imSeguranca = new QLabel(Panel1);
    imSeguranca->setObjectName(QStringLiteral("imSeguranca"));
    p1->addWidget(imSeguranca);
    mid->addWidget(Panel1);

    Panel2 = new QWidget(middle);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* p2 = new QVBoxLayout(Panel2);
    p2->addStretch();
    lbSenha = new QLabel(QStringLiteral("Código ou senha de acesso:"), Panel2);
    lbSenha->setObjectName(QStringLiteral("lbSenha"));
    edSenha = new QLineEdit(Panel2);
    edSenha->setObjectName(QStringLiteral("edSenha"));
    edSenha->setEchoMode(QLineEdit::Password);
    // The validator is parented to the edit box, so Qt deletes it together with the box.
    edSenha->setValidator(new UpperValidator(edSenha));
    lbSenha->setBuddy(edSenha);
    p2->addWidget(lbSenha);
    p2->addWidget(edSenha);
    p2->addStretch();
    mid->addWidget(Panel2, 1);
    root->addWidget(middle, 1);

    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(60);
    auto* p3 = new QHBoxLayout(Panel3);
    p3->addStretch();
    btAcessa = new QPushButton(QStringLiteral("ACESSA F2"), Panel3);
    btAcessa->setObjectName(QStringLiteral("btAcessa"));
    btCancela = new QPushButton(QStringLiteral("CANCELA ESC"), Panel3);
    btCancela->setObjectName(QStringLiteral("btCancela"));
    for (QPushButton* b : {btAcessa, btCancela}) {
        b->setFixedSize(140, 52);
        // With autoDefault off, neither button reacts to Enter by itself; handleKey decides what
        // Enter does.
        b->setAutoDefault(false);
        p3->addWidget(b);
    }
    root->addWidget(Panel3);

    // The form sees the keys first.
    for (QWidget* w : {static_cast<QWidget*>(edSenha), static_cast<QWidget*>(btAcessa), static_cast<QWidget*>(btCancela)})
        w->installEventFilter(this);

    // Each click is routed through guardedNoDepth, as the key handling and the theme setup are.
    connect(btAcessa, &QPushButton::clicked, this, [this] { guardedNoDepth([&] { btAcessaClick(); }); });
    connect(btCancela, &QPushButton::clicked, this, [this] { guardedNoDepth([&] { btCancelaClick(); }); });

    // Theme, icons and tags are applied after every widget exists, because each call takes the
    // widgets it styles.
    guardedNoDepth([&] {
        ApplyThemeObject().TitleBarCreate(this, QStringLiteral("Login"), false);
        IconLoad(imSeguranca, 99);
        IconLoad(btAcessa, 24);
        IconLoad(btCancela, 25);
        sys_settag(pnTitle, 2048 + 2097152);
        sys_settag(btAcessa, 8192);
        sys_settag(btCancela, 8192);
        sys_settag(lbSenha, 8192 + 2097152);
        sys_settag(edSenha, 4096);
    });
}

void TfrUsuLogin::SetTitle(const QString& title) { pnTitle->setText(title); }
QString TfrUsuLogin::Title() const { return pnTitle->text(); }
QString TfrUsuLogin::Code() const { return edSenha->text(); }

// A code made only of spaces counts as empty. The dialog then stays open, focus returns to the box
// and an error is shown. Otherwise accept() sets the Accepted result that Execute checks.
void TfrUsuLogin::btAcessaClick()
{
    if (edSenha->text().trimmed().isEmpty()) {
        edSenha->setFocus();
        DialogError(QStringLiteral("Informe o código ou senha de acesso!"));
        return;
    }
    accept();
}

void TfrUsuLogin::btCancelaClick() { reject(); }

// Focus is set after the base show, so each showing starts in the code box.
void TfrUsuLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    edSenha->setFocus();
}

// Returns true when the key was consumed. Enter clicks the access button on press. Escape and F2
// are swallowed on press, so that the release alone clicks cancel or access. Any other press goes
// to EnterAsTab. On release, ProcessKeyDown runs first for every key, before Escape or F2 are
// handled.
bool TfrUsuLogin::handleKey(QObject* receiver, QKeyEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        int key = event->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btAcessa->click();
            return true;
        }
        if (key == Qt::Key_Escape || key == Qt::Key_F2) return true;   // acted on when released
        return EnterAsTab(key);
    }
    if (event->type() == QEvent::KeyRelease) {
        int key = event->key();
        ProcessKeyDown(qobject_cast<QWidget*>(receiver), key, event->modifiers());
        if (event->key() == Qt::Key_Escape) {
            btCancela->click();
            return true;
        }
        if (event->key() == Qt::Key_F2) {
            btAcessa->click();
            return true;
        }
    }
    return false;
}

// Only key presses and releases are diverted. When handleKey consumes one, the watched widget
// never sees it.
bool TfrUsuLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        bool handled = false;
        guardedNoDepth([&] { handled = handleKey(watched, static_cast<QKeyEvent*>(event)); });
        if (handled) return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Keys that reach the dialog itself, not through a filtered child, get the same handling.
// Unconsumed keys fall back to QDialog.
void TfrUsuLogin::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(this, event)) QDialog::keyPressEvent(event);
}

void TfrUsuLogin::keyReleaseEvent(QKeyEvent* event)
{
    if (!handleKey(this, event)) QDialog::keyReleaseEvent(event);
}

// The whole flow runs under guardedNoDepth, whose false argument is returned when the guarded call
// does not produce a result.
bool TfrUsuLogin::Execute()
{
    return guardedNoDepth(false, [&] {
        if (!DialogProvider()->Scripted()) return exec() == QDialog::Accepted;
        // Scripted: the answer types the code and presses the button, as a person would.
        for (int i = 0; i < 100; ++i) {
            TDialogRequest r;
            r.kind = TDialogKind::Input;
            r.name = QStringLiteral("TfrUsuLogin");
            r.caption = Title();
            r.text = lbSenha->text();
            r.values.insert(QStringLiteral("edSenha"), edSenha->text());
            const QVariant a = DialogAsk(r);
            // An answer that is not a map holding edSenha ends the dialog as refused.
            if (a.typeId() != QMetaType::QVariantMap || !a.toMap().contains(QStringLiteral("edSenha"))) return false;
            // Upper-cased by hand, matching what the validator does when a person types.
            edSenha->setText(a.toMap().value(QStringLiteral("edSenha")).toString().toUpper());
            // The result is reset before each try, so an Accepted result can only come from this
            // call of btAcessaClick.
            setResult(QDialog::Rejected);
            btAcessaClick();
            if (result() == QDialog::Accepted) return true;
        }
        return false;
    });
}

// Hands the given predicate to SetScreenEditAllowedHook. Nothing in this dialog calls it.
void UsuLoginInstallScreenEdit(std::function<bool()> allowed) { SetScreenEditAllowedHook(std::move(allowed)); }
