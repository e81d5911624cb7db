#pragma once
// The themed controls that windows are built from: a button, a panel, a label, a material-design
// button, a radial and a flash progress bar and an up-down track bar, each painted here with
// QPainter. Each class carries the class name of the toolkit control it stands for, so that the
// theme engine finds its treatment by that name.
#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

class QPainter;
class QPainterPath;

enum TBCGradientType { gtLinear, gtReflected, gtDiamond, gtRadial, gtAngular };
enum TBCBackgroundStyle { bbsClear, bbsColor, bbsGradient };

struct TBCGradient {
    QColor StartColor = QColor(255, 255, 255);
    QColor EndColor = QColor(0, 0, 0);
    TBCGradientType GradientType = gtLinear;
    QPointF Point1Percent = QPointF(0, 0);     // origin, percent of width and height
    QPointF Point2Percent = QPointF(0, 100);   // direction point
};

struct TBCBackground {
    TBCBackgroundStyle Style = bbsColor;
    QColor Color = QColor(240, 240, 240);
    TBCGradient Gradient1, Gradient2;
    double Gradient1EndPercent = 35;   // the first gradient covers this much of the height
};

struct TBCBorder {
    bool Solid = false;
    QColor Color = QColor(0, 0, 0);
    QColor LightColor = QColor(255, 255, 255);
    int Width = 1;
    int LightWidth = 0;
};

struct TBCRounding {
    int RoundX = 1, RoundY = 1;
    bool BevelTopLeft = false, BevelTopRight = false, BevelBottomLeft = false, BevelBottomRight = false;
};

struct TBCFont {
    QColor FontColor = QColor(0, 0, 0);
    QString Name = QStringLiteral("Arial");
    int Height = 10;   // points
    bool Bold = false;
    bool Italic = false;
    bool Shadow = false;
    QColor ShadowColor = QColor(0, 0, 0);
    int ShadowOffsetX = 1, ShadowOffsetY = 1, ShadowRadius = 1;
    bool FineAntialiasing = true;
};

// Background rendering: plain colour or the two gradients, the first over the top
// Gradient1EndPercent of the rectangle and the second below it.
void PaintBCBackground(QPainter& painter, const QRect& rect, const TBCBackground& background);
QImage RenderBCBackground(const QSize& size, const TBCBackground& background);
// The outline of a rectangle with rounded or bevelled corners.
QPainterPath BCShape(const QRectF& rect, const TBCRounding& rounding);
void PaintBCBorder(QPainter& painter, const QRectF& rect, const TBCRounding& rounding, const TBCBorder& border);
// Text with an optional shadow: a blurred copy offset by the shadow offsets, under the text.
void PaintBCText(QPainter& painter, const QRect& rect, const QString& text, const TBCFont& font, Qt::Alignment align);

struct TBCButtonState {
    TBCBackground Background;
    TBCBorder Border;
    TBCFont FontEx;
};

class TBCButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TBCButton(QWidget* parent = nullptr);
    TBCButtonState StateNormal, StateHover, StateClicked;
    TBCRounding Rounding;
    bool DropDownArrow = false;
    int DropDownWidth = 16;
    QSize sizeHint() const override { return QSize(80, 30); }
protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { hover_ = true; update(); }
    void leaveEvent(QEvent*) override { hover_ = false; update(); }
private:
    bool hover_ = false;
};

class TBCButtonFocus : public TBCButton {
    Q_OBJECT
public:
    using TBCButton::TBCButton;
};

class TBCPanel : public QWidget {
    Q_OBJECT
public:
    explicit TBCPanel(QWidget* parent = nullptr);
    TBCBackground Background;
    TBCBorder Border;
    TBCRounding Rounding;
    TBCFont FontEx;
    QString Caption;
    bool BevelInner = false, BevelOuter = false;
protected:
    void paintEvent(QPaintEvent*) override;
};

class TBCLabel : public QWidget {
    Q_OBJECT
public:
    explicit TBCLabel(QWidget* parent = nullptr);
    TBCBackground Background;
    TBCFont FontEx;
    QString Caption;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
protected:
    void paintEvent(QPaintEvent*) override;
};

class TBCMaterialDesignButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TBCMaterialDesignButton(QWidget* parent = nullptr);
    int RoundBorders = 5;
    int ShadowSize = 5;
    QColor NormalColor = QColor(255, 255, 255), NormalColorEffect = QColor(192, 192, 192), ShadowColor = QColor(128, 128, 128);
    TBCFont TextFont;   // colour, name, size, bold, shadow
protected:
    void paintEvent(QPaintEvent*) override;
};

class TBCRadialProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit TBCRadialProgressBar(QWidget* parent = nullptr);
    int Value = 0, MaxValue = 100;
    QColor BackgroundColor = QColor(255, 255, 255), LineBkgColor = QColor(200, 200, 200), LineColor = QColor(0, 120, 215);
    int LineWidth = 8;
    TBCFont FontEx;
    void SetValue(int value) { Value = value; update(); }
protected:
    void paintEvent(QPaintEvent*) override;
};

class TBGRAFlashProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit TBGRAFlashProgressBar(QWidget* parent = nullptr);
    int Value = 0, MinValue = 0, MaxValue = 100;
    QColor BackgroundColor = QColor(230, 230, 230), BarColor = QColor(0, 120, 215);
    bool BackgroundRandomize = true;
    TBCFont FontEx;
    void SetValue(int value) { Value = value; update(); }
protected:
    void paintEvent(QPaintEvent*) override;
};

class TBCTrackbarUpdown : public QWidget {
    Q_OBJECT
public:
    explicit TBCTrackbarUpdown(QWidget* parent = nullptr);
    int Value = 0, MinValue = 0, MaxValue = 100, Increment = 1;
    QColor BackgroundColor = QColor(255, 255, 255), ForeColor = QColor(0, 0, 0);
    TBCBackground ButtonBackground;
    TBCBorder Border;
    TBCRounding Rounding;
    TBCFont FontEx;
    void SetValue(int value);
    QRect UpButtonRect() const;
    QRect DownButtonRect() const;
Q_SIGNALS:
    void Changed(int value);
protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
};
