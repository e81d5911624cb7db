#pragma once
// Controls of the code-built windows that Qt lacks in the form the program needs: the edit with a
// button, the date-time picker with a null state, the check list, the picture box and the property
// inspector.
#include "libDateTime.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QTableWidget>
#include <QWidget>

class QLineEdit;
class QToolButton;

// A single-line edit with a "..." button at its right.
class TEditButton : public QWidget {
    Q_OBJECT
public:
    explicit TEditButton(QWidget* parent = nullptr);
    QLineEdit* Edit() const { return edit_; }
    QToolButton* Button() const { return button_; }
    QString text() const;
    void setText(const QString& text);
Q_SIGNALS:
    void ButtonClick();
private:
    QLineEdit* edit_;
    QToolButton* button_;
};

enum TDateTimeKind { dtkDate, dtkTime, dtkDateTime };

// The date-time picker. Date kinds have a null state, shown as "NÃO INFORMADO"; the time kind has
// none (it starts at 00:00). Typing into a null date starts from today's date.
class TDateTimePicker : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit TDateTimePicker(QWidget* parent = nullptr);
    static QString NullText() { return QStringLiteral("NÃO INFORMADO"); }

    void SetKind(TDateTimeKind kind);
    TDateTimeKind Kind() const { return kind_; }
    bool IsNull() const;
    void SetNull();
    // The value as the program's date-time (a date kind answers the whole day, the time kind the
    // fraction, 0 when null).
    TDateTime Value() const;
    void SetValue(TDateTime value);
    bool ReadOnly() const { return isReadOnly(); }
protected:
    void keyPressEvent(QKeyEvent* event) override;
private:
    TDateTimeKind kind_ = dtkDateTime;
};

// A list whose items carry a tick box.
class TCheckListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TCheckListBox(QWidget* parent = nullptr);
    void SetItems(const QStringList& items);
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);
    QStringList CheckedItems() const;
    // Lays the items out in the given number of columns.
    void SetColumns(int columns);
};

// A picture box: the picture centred, proportional, stretched to the box.
class TImage : public QLabel {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);
    bool LoadFromFile(const QString& fileName);
    bool LoadFromData(const QByteArray& bytes);
    void SetPicture(const QPixmap& picture);
    QPixmap Picture() const { return picture_; }
    void Clear();
protected:
    void resizeEvent(QResizeEvent* event) override;
private:
    void refresh();
    QPixmap picture_;
};

// The run-time property inspector: a two-column table of the object's Qt properties of the kinds
// bool, int, double, text, colour, font and geometry; an edited value is written back at once.
class TTIPropertyGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TTIPropertyGrid(QWidget* parent = nullptr);
    void SetTIObject(QObject* object);
    QObject* TIObject() const { return object_; }
    // The row of a property, -1 when not listed.
    int PropertyRow(const QString& name) const;
    static QString ValueToText(const QVariant& value);
    static bool TextToValue(const QString& text, int typeId, QVariant& out);
private:
    void cellEdited(int row, int column);
    QPointer<QObject> object_;
    bool loading_ = false;
};

// Data-aware controls made by class name for TBVForm (nullptr for other class names; the class
// name in upper case), and their emptiness, value and scripted value.
QWidget* CreateDataAwareControl(const QString& upperClass, const QString& options, QWidget* parent, int& rowHeight);
bool DataAwareEmpty(QWidget* control, const QString& upperClass, bool& empty);
bool DataAwareValue(QWidget* control, const QString& upperClass, QVariant& value);
bool DataAwareSetValue(QWidget* control, const QString& upperClass, const QVariant& value);
// The common keys of the data-aware controls (grid Home/End, combo and picker Delete, picker letters
// and keypad steps); answers true when the control is data-aware, consumed then tells whether the
// key was used.
bool DataAwareKeyDown(QWidget* control, int key, Qt::KeyboardModifiers shift, int& consumed);
