/*
 * Builds the point-of-sale window as a 1024×700 frame whose whole central area is one centered
 * "PDV" label.
 */
#include "formPDV.h"

#include <QLabel>

TfrPDV::TfrPDV(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frPDV"));
    setWindowTitle(QStringLiteral("PDV"));
    auto* label = new QLabel(QStringLiteral("PDV"), this);
    label->setObjectName(QStringLiteral("lbPlaceholder"));
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(1024, 700);
}
