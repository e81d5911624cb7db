/*
 * Builds the services window as a 1024×700 frame whose central area holds one centered label
 * repeating the window title.
 */
#include "formTools.h"

#include <QLabel>

TfrTools::TfrTools(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frTools"));
    setWindowTitle(QStringLiteral("Serviços"));
    auto* label = new QLabel(QStringLiteral("Serviços"), this);
    label->setObjectName(QStringLiteral("lbPlaceholder"));
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(1024, 700);
}
