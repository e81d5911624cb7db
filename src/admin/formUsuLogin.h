#pragma once
// The access-code prompt: the small modal window in which a user types his access code (the
// login, the offer of another user's code, the developer access). Letters are turned into capitals
// and shown as "*"; an empty code never leaves the prompt with OK.
//
// With a scripted dialog provider (tests, services mode) Execute asks the provider with an input
// request named "TfrUsuLogin" (caption: the title; value "edSenha": the code in the edit) and
// applies its answer as the window would: a map with "edSenha" types that code and presses
// "ACESSA F2" (an empty code shows the error and asks again); anything else cancels.
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class TfrUsuLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrUsuLogin(QWidget* parent = nullptr);

    // The title panel's caption ("Acesso ao Sistema" unless the caller sets another).
    void SetTitle(const QString& title);
    QString Title() const;
    // Shows the prompt modally; true when it closed with OK.
    bool Execute();
    // The typed code, exactly as in the edit.
    QString Code() const;

    QLabel* pnTitle = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* imSeguranca = nullptr;
    QWidget* Panel2 = nullptr;
    QLabel* lbSenha = nullptr;
    QLineEdit* edSenha = nullptr;
    QWidget* Panel3 = nullptr;
    QPushButton* btAcessa = nullptr;
    QPushButton* btCancela = nullptr;

    void btAcessaClick();
    void btCancelaClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    bool handleKey(QObject* receiver, QKeyEvent* event);
};

// Installs the test of the screen editor's access (the shared form routines).
void UsuLoginInstallScreenEdit(std::function<bool()> allowed);
