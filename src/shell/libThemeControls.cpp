/*
 * Paints the themed controls with QPainter from plain setting structs. Backgrounds (a colour or
 * two stacked gradients), shapes (rounded or bevelled rectangles), borders and shadowed text are
 * free functions that every paintEvent here calls. Each control keeps only its settings and state,
 * such as hover, pressed and value, and redraws everything from them on each paint. The two
 * unusual gradients and the blur behind text and button shadows are computed pixel by pixel.
 */
#include "libThemeControls.h"

#include <QConicalGradient>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {
// Interpolates each channel, alpha included, with t held to 0..1 and rounded; black to white at t
// = 0.5 gives 127.5, rounded to 128.
QColor mix(const QColor& a, const QColor& b, double t)
{
    // Reflected and diamond fractions go past 1 beyond the direction point; the clamp paints the
    // end colour there.
    t = std::clamp(t, 0.0, 1.0);
    return QColor(int(std::lround(a.red() + (b.red() - a.red()) * t)),
                  int(std::lround(a.green() + (b.green() - a.green()) * t)),
                  int(std::lround(a.blue() + (b.blue() - a.blue()) * t)),
                  int(std::lround(a.alpha() + (b.alpha() - a.alpha()) * t)));
}

// One gradient over a rectangle. Linear, radial and angular use Qt's gradients; reflected and
// diamond are computed pixel by pixel into an image.
void paintGradient(QPainter& p, const QRect& r, const TBCGradient& g)
{
    if (r.isEmpty()) return;
    // The percent points map onto the rectangle: on (0,0,200,100) the defaults (0,0) and (0,100)
    // give o = (0,0) and d = (0,100), a top-to-bottom gradient.
    const QPointF o(r.left() + g.Point1Percent.x() * r.width() / 100.0, r.top() + g.Point1Percent.y() * r.height() / 100.0);
    const QPointF d(r.left() + g.Point2Percent.x() * r.width() / 100.0, r.top() + g.Point2Percent.y() * r.height() / 100.0);
    const QPointF u = d - o;
    const double len2 = u.x() * u.x() + u.y() * u.y();
    // Coincident points give no direction, so the whole rectangle takes the end colour.
    if (len2 <= 0) {
        p.fillRect(r, g.EndColor);
        return;
    }
    switch (g.GradientType) {
    case gtLinear: {
        QLinearGradient lg(o, d);
        lg.setColorAt(0, g.StartColor);
        lg.setColorAt(1, g.EndColor);
        p.fillRect(r, lg);
        return;
    }
    case gtRadial: {
        QRadialGradient rg(o, std::sqrt(len2));
        rg.setColorAt(0, g.StartColor);
        rg.setColorAt(1, g.EndColor);
        p.fillRect(r, rg);
        return;
    }
    case gtAngular: {
        // The conical sweep starts at the angle of the line from o to d.
        QConicalGradient cg(o, QLineF(o, d).angle());
        cg.setColorAt(0, g.StartColor);
        cg.setColorAt(1, g.EndColor);
        p.fillRect(r, cg);
        return;
    }
    case gtReflected:
    case gtDiamond: {
        QImage img(r.size(), QImage::Format_ARGB32);
        for (int y = 0; y < r.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < r.width(); ++x) {
                const double px = r.left() + x + 0.5 - o.x(), py = r.top() + y + 0.5 - o.y();
                // The projection of the pixel centre onto u, as a fraction of u, is 0 at the
                // origin and 1 at d, and 1 again at d's mirror image. With u = (0,100), the pixel
                // at (0,50) has py = 50.5, so the fraction is 0.505.
                const double along = std::abs(px * u.x() + py * u.y()) / len2;
                double t = along;
                // Adds the distance across u, again as a fraction of u, so that lines of equal
                // colour form a diamond around the origin.
                if (g.GradientType == gtDiamond) t = along + std::abs(px * u.y() - py * u.x()) / len2;
                line[x] = mix(g.StartColor, g.EndColor, t).rgba();
            }
        }
        p.drawImage(r.topLeft(), img);
        return;
    }
    }
}

// Box blur in two passes: horizontal from a into b, then vertical from b back into a. Each output
// pixel is the mean of up to 2·radius+1 neighbours. Near the edges only the neighbours inside the
// image count, and the pixel itself always counts, so n never reaches zero.
QImage blurred(const QImage& src, int radius)
{
    if (radius <= 0) return src;
    // The average works on premultiplied values, so transparent pixels do not darken the colour of
    // their neighbours.
    QImage a = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage b = a;
    const int w = a.width(), h = a.height();
    for (int pass = 0; pass < 2; ++pass) {
        const QImage& in = pass == 0 ? a : b;
        QImage& out = pass == 0 ? b : a;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int s[4] = {0, 0, 0, 0}, n = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int xx = pass == 0 ? x + k : x, yy = pass == 0 ? y : y + k;
                    if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                    const QRgb c = reinterpret_cast<const QRgb*>(in.constScanLine(yy))[xx];
                    s[0] += qRed(c); s[1] += qGreen(c); s[2] += qBlue(c); s[3] += qAlpha(c); ++n;
                }
                reinterpret_cast<QRgb*>(out.scanLine(y))[x] = qRgba(s[0] / n, s[1] / n, s[2] / n, s[3] / n);
            }
    }
    return a;
}

QFont qfontOf(const TBCFont& f)
{
    QFont font(f.Name);
    // Heights below 1 become 1, because a point size must be positive.
    font.setPointSize(std::max(1, f.Height));
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    return font;
}
}

void PaintBCBackground(QPainter& painter, const QRect& rect, const TBCBackground& bg)
{
    // Any style other than clear or colour falls through to the two gradients.
    if (bg.Style == bbsClear) return;
    if (bg.Style == bbsColor) {
        painter.fillRect(rect, bg.Color);
        return;
    }
    // Height 30 at 35% gives 10.5, which rounds to 11: gradient 1 takes the top 11 rows and
    // gradient 2 the remaining 19.
    const int h1 = int(std::lround(rect.height() * std::clamp(bg.Gradient1EndPercent, 0.0, 100.0) / 100.0));
    paintGradient(painter, QRect(rect.left(), rect.top(), rect.width(), h1), bg.Gradient1);
    paintGradient(painter, QRect(rect.left(), rect.top() + h1, rect.width(), rect.height() - h1), bg.Gradient2);
}

QImage RenderBCBackground(const QSize& size, const TBCBackground& background)
{
    QImage img(size, QImage::Format_ARGB32);
    // A clear background leaves the image fully transparent.
    img.fill(Qt::transparent);
    QPainter p(&img);
    PaintBCBackground(p, QRect(QPoint(0, 0), size), background);
    return img;
}

QPainterPath BCShape(const QRectF& r, const TBCRounding& ro)
{
    QPainterPath path;
    const bool bevel = ro.BevelTopLeft || ro.BevelTopRight || ro.BevelBottomLeft || ro.BevelBottomRight;
    if (!bevel) {
        // Rounding of 1 or less counts as square. Larger values are corner radii in pixels.
        if (ro.RoundX <= 1 && ro.RoundY <= 1) path.addRect(r);
        else path.addRoundedRect(r, ro.RoundX, ro.RoundY);
        return path;
    }
    // Bevels use RoundX and RoundY as the cut lengths, held to half the width and height. On a
    // 100×40 rectangle, RoundY 30 becomes 20. Corners without a bevel stay square.
    const double cx = std::min<double>(ro.RoundX, r.width() / 2), cy = std::min<double>(ro.RoundY, r.height() / 2);
    path.moveTo(r.left() + (ro.BevelTopLeft ? cx : 0), r.top());
    path.lineTo(r.right() - (ro.BevelTopRight ? cx : 0), r.top());
    if (ro.BevelTopRight) path.lineTo(r.right(), r.top() + cy);
    path.lineTo(r.right(), r.bottom() - (ro.BevelBottomRight ? cy : 0));
    if (ro.BevelBottomRight) path.lineTo(r.right() - cx, r.bottom());
    path.lineTo(r.left() + (ro.BevelBottomLeft ? cx : 0), r.bottom());
    if (ro.BevelBottomLeft) path.lineTo(r.left(), r.bottom() - cy);
    path.lineTo(r.left(), r.top() + (ro.BevelTopLeft ? cy : 0));
    path.closeSubpath();
    return path;
}

void PaintBCBorder(QPainter& painter, const QRectF& rect, const TBCRounding& rounding, const TBCBorder& border)
{
    // A border that is not solid draws nothing, the light line included.
    if (!border.Solid) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    if (border.Width > 0) {
        const double w = border.Width;
        painter.setPen(QPen(border.Color, w));
        // The pen is centred on the path, so insetting by half the width keeps the whole stroke
        // inside the rectangle.
        painter.drawPath(BCShape(rect.adjusted(w / 2, w / 2, -w / 2, -w / 2), rounding));
    }
    if (border.LightWidth > 0) {
        const double w = border.Width, lw = border.LightWidth;
        painter.setPen(QPen(border.LightColor, lw));
        // The light line sits just inside the outer one. With Width 2 and LightWidth 1, its path
        // is inset by 2.5.
        painter.drawPath(BCShape(rect.adjusted(w + lw / 2, w + lw / 2, -w - lw / 2, -w - lw / 2), rounding));
    }
    painter.restore();
}

void PaintBCText(QPainter& painter, const QRect& rect, const QString& text, const TBCFont& f, Qt::Alignment align)
{
    if (text.isEmpty() || rect.isEmpty()) return;
    painter.save();
    painter.setFont(qfontOf(f));
    painter.setRenderHint(QPainter::TextAntialiasing, f.FineAntialiasing);
    if (f.Shadow) {
        // The shadow image is padded by the blur radius plus 2 on every side, so the blur is not
        // cut off at the text's box.
        const int pad = f.ShadowRadius + 2;
        QImage shadow(rect.size() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        {
            QPainter sp(&shadow);
            sp.setFont(qfontOf(f));
            sp.setPen(f.ShadowColor);
            sp.drawText(QRect(QPoint(pad, pad), rect.size()), int(align), text);
        }
        // Subtracting the pad puts the text in the image at the rectangle's corner plus the shadow
        // offset. The sharp text is then drawn on top.
        painter.drawImage(rect.topLeft() + QPoint(f.ShadowOffsetX - pad, f.ShadowOffsetY - pad), blurred(shadow, f.ShadowRadius));
    }
    painter.setPen(f.FontColor);
    painter.drawText(rect, int(align), text);
    painter.restore();
}

// ------------------------------------------------------------------------------------ button

TBCButton::TBCButton(QWidget* parent) : QAbstractButton(parent)
{
    // Without the hover attribute, enter and leave events would not arrive and the hover state
    // would never be set.
    setAttribute(Qt::WA_Hover);
    StateNormal.Background.Color = QColor(230, 230, 230);
    StateHover.Background.Color = QColor(245, 245, 245);
    StateClicked.Background.Color = QColor(200, 200, 200);
}

void TBCButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Pressed takes precedence over hover, and hover over normal.
    const TBCButtonState& st = isDown() ? StateClicked : hover_ ? StateHover : StateNormal;
    const QRectF r = QRectF(rect());
    const QPainterPath shape = BCShape(r, Rounding);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The background is clipped to the shape so that areas outside rounded or bevelled corners
    // stay unpainted. Restoring the painter lifts the clip before the border and text are drawn.
    p.setClipPath(shape);
    PaintBCBackground(p, rect(), st.Background);
    p.restore();
    PaintBCBorder(p, r, Rounding, st.Border);
    QRect textRect = rect().adjusted(4, 0, -4, 0);
    if (DropDownArrow) {
        // The arrow takes a strip DropDownWidth wide, 2 px in from the right edge. The text is
        // narrowed by the same width so the two do not overlap.
        textRect.setRight(textRect.right() - DropDownWidth);
        const QRect dd(width() - DropDownWidth - 2, 0, DropDownWidth, height());
        const QPointF c = QRectF(dd).center();
        QPainterPath tri;
        // A downward triangle 8 px wide and 5 px tall, centred in the strip and filled in the
        // state's font colour.
        tri.moveTo(c.x() - 4, c.y() - 2);
        tri.lineTo(c.x() + 4, c.y() - 2);
        tri.lineTo(c.x(), c.y() + 3);
        tri.closeSubpath();
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(tri, st.FontEx.FontColor);
    }
    if (!icon().isNull()) {
        // The picture centred in the button (above the text when there is one), at most iconSize.
        const QSize want = iconSize().boundedTo(textRect.size() - QSize(4, 4));
        const QPixmap pm = icon().pixmap(want, devicePixelRatioF());
        // The size in logical pixels, so the icon lays out the same on high-density screens.
        const QSize ps = pm.deviceIndependentSize().toSize();
        QRect pr(QPoint(0, 0), ps);
        pr.moveCenter(textRect.center());
        if (!text().isEmpty()) {
            // With text, the icon moves to 4 px below the top and the text starts at the icon's
            // bottom edge.
            pr.moveTop(textRect.top() + 4);
            textRect.setTop(pr.bottom());
        }
        p.drawPixmap(pr, pm);
    }
    PaintBCText(p, textRect, text(), st.FontEx, Qt::AlignCenter);
    if (hasFocus()) {
        p.setPen(QPen(st.FontEx.FontColor, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // The right and bottom insets are 4 rather than 3, because a 1 px outline extends one
        // pixel past the rectangle's size.
        p.drawRect(rect().adjusted(3, 3, -4, -4));
    }
}

// ------------------------------------------------------------------------------------ panel, label

TBCPanel::TBCPanel(QWidget* parent) : QWidget(parent) {}

void TBCPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The same clip, restore, then border order as the button, so the border and caption are not
    // clipped.
    p.setClipPath(BCShape(QRectF(rect()), Rounding));
    PaintBCBackground(p, rect(), Background);
    p.restore();
    PaintBCBorder(p, QRectF(rect()), Rounding, Border);
    PaintBCText(p, rect().adjusted(4, 2, -4, -2), Caption, FontEx, Qt::AlignCenter);
}

// A label paints only its text unless a background is given.
TBCLabel::TBCLabel(QWidget* parent) : QWidget(parent) { Background.Style = bbsClear; }

void TBCLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintBCBackground(p, rect(), Background);
    PaintBCText(p, rect(), Caption, FontEx, Alignment);
}

// ------------------------------------------------------------------------------------ material button

TBCMaterialDesignButton::TBCMaterialDesignButton(QWidget* parent) : QAbstractButton(parent)
{
    TextFont.Bold = true;
}

void TBCMaterialDesignButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int s = std::max(0, ShadowSize);
    // The body is inset by the shadow size on every side. At 100×40 with size 5, the body is (5,5)
    // 90×30.
    const QRectF body = QRectF(rect()).adjusted(s, s, -s, -s);
    if (s > 0) {
        QImage sh(size(), QImage::Format_ARGB32_Premultiplied);
        sh.fill(Qt::transparent);
        {
            QPainter sp(&sh);
            sp.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            // The shadow is the body's shape moved down by half the shadow size and blurred with a
            // radius equal to that size, drawn beneath the body.
            path.addRoundedRect(body.translated(0, s / 2.0), RoundBorders, RoundBorders);
            sp.fillPath(path, ShadowColor);
        }
        p.drawImage(0, 0, blurred(sh, s));
    }
    QPainterPath path;
    path.addRoundedRect(body, RoundBorders, RoundBorders);
    // The pressed colour replaces the normal one while the button is held down.
    p.fillPath(path, isDown() ? NormalColorEffect : NormalColor);
    PaintBCText(p, body.toRect(), text(), TextFont, Qt::AlignCenter);
}

// ------------------------------------------------------------------------------------ progress bars

TBCRadialProgressBar::TBCRadialProgressBar(QWidget* parent) : QWidget(parent) {}

void TBCRadialProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), BackgroundColor);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the circle, so the line width and a 2 px margin are taken off. At
    // 100×80 with width 8, the side is 70 and the circle sits at (15,5).
    const int side = std::min(width(), height()) - LineWidth - 2;
    if (side <= 0) return;
    const QRectF arc((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    p.setPen(QPen(LineBkgColor, LineWidth));
    p.drawEllipse(arc);
    // Value is not held by SetValue; here the fraction is held to 0..1. A maximum of zero or less
    // shows 0%.
    const double frac = MaxValue > 0 ? std::clamp(double(Value) / MaxValue, 0.0, 1.0) : 0.0;
    p.setPen(QPen(LineColor, LineWidth, Qt::SolidLine, Qt::FlatCap));
    // Angles are in sixteenths of a degree. The arc starts at 12 o'clock, and the negative span
    // runs clockwise: 0.25 gives −1440, a quarter turn.
    p.drawArc(arc, 90 * 16, -int(std::lround(frac * 360 * 16)));
    PaintBCText(p, rect(), QString::number(int(std::lround(frac * 100))) + QLatin1Char('%'), FontEx, Qt::AlignCenter);
}

TBGRAFlashProgressBar::TBGRAFlashProgressBar(QWidget* parent) : QWidget(parent) {}

void TBGRAFlashProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), BackgroundColor);
    const int span = MaxValue - MinValue;
    const double frac = span > 0 ? std::clamp(double(Value - MinValue) / span, 0.0, 1.0) : 0.0;
    // Inside a 1 px margin. A value of 50 on 0..100 at width 202 gives a bar 100 px wide.
    const QRect bar(1, 1, int(std::lround((width() - 2) * frac)), height() - 2);
    if (bar.width() > 0) {
        // A vertical gradient: lighter at the top, the base colour in the middle and darker at the
        // bottom.
        QLinearGradient g(bar.topLeft(), bar.bottomLeft());
        g.setColorAt(0, BarColor.lighter(130));
        g.setColorAt(0.5, BarColor);
        g.setColorAt(1, BarColor.darker(115));
        p.fillRect(bar, g);
    }
    p.setPen(BarColor.darker(130));
    // The outline is shrunk by 1 because a 1 px pen extends past the rectangle's size.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ------------------------------------------------------------------------------------ track bar

TBCTrackbarUpdown::TBCTrackbarUpdown(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void TBCTrackbarUpdown::SetValue(int value)
{
    // A range whose maximum is below its minimum collapses to the minimum. With 0..100, 105
    // becomes 100. An unchanged value neither repaints nor emits Changed.
    value = std::clamp(value, MinValue, std::max(MinValue, MaxValue));
    if (value == Value) return;
    Value = value;
    update();
    Q_EMIT Changed(Value);
}

QRect TBCTrackbarUpdown::UpButtonRect() const
{
    // The buttons share a column at most 20 px wide and never wider than a third of the control.
    const int w = std::min(20, width() / 3);
    return QRect(width() - w, 0, w, height() / 2);
}

QRect TBCTrackbarUpdown::DownButtonRect() const
{
    const int w = std::min(20, width() / 3);
    // The down button takes the odd row. At height 25, up is 12 rows and down is 13.
    return QRect(width() - w, height() / 2, w, height() - height() / 2);
}

void TBCTrackbarUpdown::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(BCShape(QRectF(rect()), Rounding), BackgroundColor);
    for (const QRect& b : {UpButtonRect(), DownButtonRect()}) {
        p.save();
        p.setClipRect(b);
        PaintBCBackground(p, b, ButtonBackground);
        p.restore();
        const QPointF c = QRectF(b).center();
        // Up gives −1, so its triangle's apex points upward. Down gives +1, a downward apex.
        const double dir = b == UpButtonRect() ? -1 : 1;
        QPainterPath tri;
        tri.moveTo(c.x() - 4, c.y() - 2 * dir);
        tri.lineTo(c.x() + 4, c.y() - 2 * dir);
        tri.lineTo(c.x(), c.y() + 2 * dir);
        tri.closeSubpath();
        p.fillPath(tri, ForeColor);
    }
    PaintBCBorder(p, QRectF(rect()), Rounding, Border);
    TBCFont f = FontEx;
    // The digits take ForeColor, not the font's own colour.
    f.FontColor = ForeColor;
    // Right-aligned, ending 2 px short of the button column.
    PaintBCText(p, rect().adjusted(4, 0, -UpButtonRect().width() - 2, 0), QString::number(Value), f,
                Qt::AlignRight | Qt::AlignVCenter);
}

void TBCTrackbarUpdown::mousePressEvent(QMouseEvent* e)
{
    // A press outside both buttons changes nothing. Each step goes through SetValue, so it is held
    // to the range.
    if (UpButtonRect().contains(e->position().toPoint())) SetValue(Value + Increment);
    else if (DownButtonRect().contains(e->position().toPoint())) SetValue(Value - Increment);
}

void TBCTrackbarUpdown::keyPressEvent(QKeyEvent* e)
{
    // Only the Up and Down arrow keys step the value. Every other key goes to the base widget.
    if (e->key() == Qt::Key_Up) SetValue(Value + Increment);
    else if (e->key() == Qt::Key_Down) SetValue(Value - Increment);
    else QWidget::keyPressEvent(e);
}
