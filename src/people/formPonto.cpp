#include "formPonto.h"

#include <QLabel>

TfrPonto::TfrPonto(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frPonto"));
    setWindowTitle(QStringLiteral("Ponto"));
    auto* label = new QLabel(QStringLiteral("Ponto"), this);
    label->setObjectName(QStringLiteral("lbPlaceholder"));
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(1024, 700);
}
