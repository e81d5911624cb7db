#include "libDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

QVariant TBVGuiDialogProvider::Ask(const TDialogRequest& request)
{
    QMessageBox box(QApplication::activeWindow());
    QString caption = request.caption;
    switch (request.kind) {
    case TDialogKind::Error:
        box.setIcon(QMessageBox::Critical);
        if (caption.isEmpty()) caption = QStringLiteral("Erro");
        break;
    case TDialogKind::Warning:
        box.setIcon(QMessageBox::Warning);
        if (caption.isEmpty()) caption = QStringLiteral("Aviso");
        break;
    case TDialogKind::Info:
        box.setIcon(QMessageBox::Information);
        if (caption.isEmpty()) caption = QStringLiteral("Informação");
        break;
    case TDialogKind::Question:
    case TDialogKind::QuestionWarn:
        box.setIcon(request.kind == TDialogKind::Question ? QMessageBox::Question : QMessageBox::Warning);
        if (caption.isEmpty()) caption = QStringLiteral("Confirmação");
        break;
    case TDialogKind::Input:
        return request.defaultAnswer;   // forms show themselves; nothing to ask here
    }
    box.setWindowTitle(caption);
    box.setText(request.text);
    if (request.kind == TDialogKind::Question || request.kind == TDialogKind::QuestionWarn) {
        QPushButton* yes = box.addButton(QStringLiteral("SIM (ENTER)"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("NÃO (ESC)"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes;
    }
    QPushButton* ok = box.addButton(QStringLiteral("OK (ENTER)"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return QVariant();
}
