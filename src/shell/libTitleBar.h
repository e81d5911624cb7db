#pragma once
// The custom title bar of windows without a system frame: "pnTitlePanel" (35 high) across the top,
// "lbTitleLabel" with the caption, an optional "   MAIS..." drop-down button and the minimise,
// maximise and close buttons with their symbols drawn. The bar belongs to TBVThemeEngine
// (TitleBarCreate, TitleBarUpdate ...); this unit holds its parts.
#include <QToolButton>

class QWidget;

// Which window symbol a title bar button draws.
enum TBVTitleSymbol { tsMinimize, tsMaximize, tsClose };

// A flat title bar button that draws its window symbol with lines.
class TBVTitleButton : public QToolButton {
    Q_OBJECT
public:
    TBVTitleButton(TBVTitleSymbol symbol, QWidget* parent);
    TBVTitleSymbol Symbol() const { return symbol_; }
    QSize sizeHint() const override { return QSize(40, 27); }
protected:
    void paintEvent(QPaintEvent*) override;
private:
    TBVTitleSymbol symbol_;
};

// Border style of a window, as the title bar decides its buttons: the window property
// "BorderStyle" ("bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin")
// when set; otherwise none for a frameless window, dialog for a fixed-size window or a dialog,
// sizeable for any other.
QString TitleBarBorderStyle(const QWidget* form);
