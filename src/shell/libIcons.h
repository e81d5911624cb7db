#pragma once
// Icons: the program refers to a picture of "Imagens/" by its icon number. A missing file is never
// an error: the control stays without the picture.
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>

// A list of pictures (menus and grids draw from it by index).
class TImageList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QList<QPixmap> Images;
};

// The file name of an icon number (0 to 102), empty outside the table.
QString IconFileName(int icon);
// Puts the picture of the icon number on the control: a button's icon, a label's picture (TImage),
// a menu action's icon, a new picture of a TImageList, the button of a TEditButton.
void IconLoad(QObject* control, int icon);
