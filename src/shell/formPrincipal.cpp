#include "formPrincipal.h"

#include <QLabel>

TfrPrincipal::TfrPrincipal(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frPrincipal"));
    setWindowTitle(QStringLiteral("Mercator"));
    auto* label = new QLabel(QStringLiteral("Mercator"), this);
    label->setObjectName(QStringLiteral("lbPlaceholder"));
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(1024, 700);
}
