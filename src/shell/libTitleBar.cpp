/*
 * Builds and drives a title bar for windows drawn without a system frame. TitleBarCreate records
 * the window's border style, makes it frameless and builds a panel with a caption, an optional
 * drop-down button and minimise, maximise and close buttons. It places the panel at the top of the
 * window. Later calls find the panel and its parts by object name, so the names given there must
 * match. TitleBarUpdate recolours the bar from the engine's colours. The buttons act on the
 * application's active window. Mouse events on the panel and label go to the engine's drag state,
 * or are handed to the platform's own window move.
 */
#include "libTitleBar.h"

#include "libTheme.h"
#include "libThemeControls.h"
#include "libsystem.h"
#include "libtrace.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

TBVTitleButton::TBVTitleButton(TBVTitleSymbol symbol, QWidget* parent) : QToolButton(parent), symbol_(symbol)
{
    // Without focus, clicking a title button leaves keyboard focus on the window's controls.
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
}

void TBVTitleButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A translucent grey shade marks the button under the mouse.
    if (underMouse()) p.fillRect(rect(), QColor(128, 128, 128, 60));
    // TitleBarUpdate sets WindowText to the theme's font colour. The button's text is never
    // painted; only the symbol is drawn.
    const QColor c = palette().color(QPalette::WindowText);
    p.setPen(QPen(c, 1.6));
    const QPointF m = QRectF(rect()).center();
    const double s = 5;
    switch (symbol_) {
    case tsMinimize: p.drawLine(QPointF(m.x() - s, m.y() + s), QPointF(m.x() + s, m.y() + s)); break;
    case tsMaximize: p.drawRect(QRectF(m.x() - s, m.y() - s, 2 * s, 2 * s)); break;
    case tsClose:
        p.drawLine(QPointF(m.x() - s, m.y() - s), QPointF(m.x() + s, m.y() + s));
        p.drawLine(QPointF(m.x() - s, m.y() + s), QPointF(m.x() + s, m.y() - s));
        break;
    }
}

QString TitleBarBorderStyle(const QWidget* form)
{
    if (!form) return QString();
    const QVariant given = form->property("BorderStyle");
    // A style recorded by TitleBarCreate wins. Once the window is frameless, its original style is
    // still returned, not bsNone.
    if (given.isValid() && !given.toString().isEmpty()) return given.toString();
    if (form->windowFlags().testFlag(Qt::FramelessWindowHint)) return QStringLiteral("bsNone");
    // A window whose minimum and maximum sizes are equal cannot be resized, so it counts as a
    // dialog.
    if (qobject_cast<const QDialog*>(form) || (form->minimumSize() == form->maximumSize()))
        return QStringLiteral("bsDialog");
    return QStringLiteral("bsSizeable");
}

namespace {
// Mouse handling of the bar's panel and label: the drag handlers of the engine that built the bar.
class TitleBarMouse : public QObject {
public:
    TitleBarMouse(TBVThemeEngine* theme, QObject* parent) : QObject(parent), theme_(theme) {}
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every case returns false, so the panel and label still receive their own mouse events.
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w) return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint pos = e->position().toPoint();
            theme_->TitleBarMouseDown(w, int(e->button()), pos.x(), pos.y());
            // Where the platform moves windows itself, it takes over the drag.
            QWidget* form = w->window();
            // A drag has begun only on the left button. When the platform's move starts, Dragging
            // is cleared so that the move events that follow do not move the window a second time.
            if (theme_->Dragging && form && form->windowHandle() && !form->isMaximized() &&
                QGuiApplication::platformName() != QLatin1String("offscreen") && form->windowHandle()->startSystemMove())
                theme_->TitleBarMouseUp();
            return false;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint pos = e->position().toPoint();
            theme_->TitleBarMouseMove(w, pos.x(), pos.y());
            return false;
        }
        case QEvent::MouseButtonRelease: theme_->TitleBarMouseUp(); return false;
        // A double click toggles maximise, as on a system title bar.
        case QEvent::MouseButtonDblClick: theme_->TitleBarMaximize(); return false;
        default: return false;
        }
    }
private:
    TBVThemeEngine* theme_;
};

QWidget* childNamed(const QWidget* parent, const QString& name)
{
    if (!parent) return nullptr;
    // Only direct children are searched. The panel is a child of the window, and the caption and
    // buttons are children of the panel.
    for (QObject* o : parent->children())
        if (o->isWidgetType() && o->objectName() == name) return static_cast<QWidget*>(o);
    return nullptr;
}

QWidget* activeForm()
{
    return QApplication::activeWindow();
}
}

QWidget* TBVThemeEngine::TitleBarFind(const QWidget* form)
{
    return childNamed(form, QStringLiteral("pnTitlePanel"));
}

QWidget* TBVThemeEngine::TitleBarFindButton(const QWidget* form)
{
    return childNamed(TitleBarFind(form), QStringLiteral("btTitlePlus"));
}

QWidget* TBVThemeEngine::TitleBarFindLabel(const QWidget* form)
{
    return childNamed(TitleBarFind(form), QStringLiteral("lbTitleLabel"));
}

QWidget* TBVThemeEngine::TitleBarCreate(QWidget* form, const QString& caption, bool plusButton)
{
    QWidget* panel = nullptr;
    guardedNoDepth([&] {
        if (!form) return;
        const QString border = TitleBarBorderStyle(form);
        const Qt::WindowFlags flags = form->windowFlags();
        // Dialogs and windows with customised hints show minimise and maximise only when their
        // hints ask for them. Other windows get both, as long as they are resizable.
        const bool custom = flags.testFlag(Qt::CustomizeWindowHint) || qobject_cast<QDialog*>(form);
        const bool sizeable = border == QLatin1String("bsSizeable");
        const bool withMin = sizeable && (!custom || flags.testFlag(Qt::WindowMinimizeButtonHint));
        const bool withMax = sizeable && (!custom || flags.testFlag(Qt::WindowMaximizeButtonHint));
        if (border != QLatin1String("bsNone")) {
            // The property keeps the original style for TitleBarBorderStyle once the window is
            // frameless.
            form->setProperty("BorderStyle", border);
            const bool visible = form->isVisible();
            form->setWindowFlags(flags | Qt::FramelessWindowHint);
            // Changing window flags hides a visible window, so it is shown again.
            if (visible) form->show();
        }
        panel = new QWidget(form);
        panel->setObjectName(QStringLiteral("pnTitlePanel"));
        panel->setFixedHeight(35);
        panel->setAutoFillBackground(true);
        // tagNeverTheme keeps the theme pass from restyling the bar and its parts. TitleBarUpdate
        // colours them instead.
        sys_settag(panel, tagNeverTheme);
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* mouse = new TitleBarMouse(this, panel);
        panel->installEventFilter(mouse);

        auto* label = new QLabel(caption, panel);
        label->setObjectName(QStringLiteral("lbTitleLabel"));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setContentsMargins(4, 4, 4, 4);
        sys_settag(label, tagNeverTheme);
        QFont f(GetFontName(0));
        f.setPointSize(GetFontSize(tagFont12));
        f.setBold(true);
        label->setFont(f);
        label->installEventFilter(mouse);

        if (plusButton) {
            auto* plus = new TBCButton(panel);
            plus->setObjectName(QStringLiteral("btTitlePlus"));
            plus->setText(QStringLiteral("   MAIS..."));
            plus->DropDownArrow = true;
            plus->DropDownWidth = 25;
            plus->setFixedWidth(80);
            sys_settag(plus, tagNeverTheme);
            row->addSpacing(4);
            row->addWidget(plus);
            row->addSpacing(4);
        }
        row->addWidget(label, 1);
        // Each title button calls the engine method it is given.
        auto addButton = [&](TBVTitleSymbol symbol, const char* name, const char* text, void (TBVThemeEngine::*click)()) {
            auto* b = new TBVTitleButton(symbol, panel);
            b->setObjectName(QLatin1String(name));
            b->setText(QLatin1String(text));
            b->setFixedWidth(40);
            sys_settag(b, tagNeverTheme);
            QObject::connect(b, &QToolButton::clicked, this, [this, click] { (this->*click)(); });
            return b;
        };
        // Right-aligned from the edge inwards: close is rightmost.
        QWidget* minB = withMin ? addButton(tsMinimize, "btTitleMinimize", "0", &TBVThemeEngine::TitleBarMinimize) : nullptr;
        QWidget* maxB = withMax ? addButton(tsMaximize, "btTitleMaximize", "1", &TBVThemeEngine::TitleBarMaximize) : nullptr;
        QWidget* closeB = addButton(tsClose, "btTitleClose", "r", &TBVThemeEngine::TitleBarClose);
        for (QWidget* b : {minB, maxB, closeB})
            if (b) row->addWidget(b);

        // In a vertical box layout, the bar becomes the first item. Otherwise it is placed over
        // the top 35 px at the window's current width and raised above its siblings.
        if (auto* box = qobject_cast<QBoxLayout*>(form->layout());
            box && (box->direction() == QBoxLayout::TopToBottom)) {
            box->insertWidget(0, panel);
        } else {
            panel->setGeometry(0, 0, form->width(), 35);
            panel->raise();
        }
    });
    return panel;
}

void TBVThemeEngine::TitleBarUpdate(QWidget* form)
{
    guardedNoDepth([&] {
        QWidget* bar = TitleBarFind(form);
        if (!bar) return;
        QPalette pal = bar->palette();
        pal.setColor(QPalette::Window, NormalStartColor);
        bar->setPalette(pal);
        bar->setAutoFillBackground(true);
        // Without a layout, the bar does not follow the window's width, so each update sets its
        // width again.
        if (!bar->parentWidget()->layout()) bar->setGeometry(0, 0, form->width(), 35);
        for (QObject* o : bar->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w) continue;
            const QString n = w->objectName();
            if (n == QLatin1String("btTitlePlus")) {
                // The drop-down button is themed with a 12-point font. Its tag is then set to
                // tagNoThemeTree, so later passes leave it alone.
                sys_settag(w, tagFont12);
                SetThemeToControl(w, false);
                sys_settag(w, tagNoThemeTree);
            } else if (n == QLatin1String("lbTitleLabel") || n == QLatin1String("btTitleMinimize") ||
                       n == QLatin1String("btTitleMaximize") || n == QLatin1String("btTitleClose")) {
                // Both roles are set: the caption reads WindowText, and the buttons draw their
                // symbols in WindowText.
                QPalette p = w->palette();
                p.setColor(QPalette::WindowText, FontColor);
                p.setColor(QPalette::ButtonText, FontColor);
                w->setPalette(p);
            }
        }
    });
}

void TBVThemeEngine::TitleBarClose()
{
    guardedNoDepth([&] {
        if (QWidget* f = activeForm()) f->close();
    });
}

void TBVThemeEngine::TitleBarMaximize()
{
    guardedNoDepth([&] {
        QWidget* f = activeForm();
        if (!f) return;
        // Toggles: a maximised or minimised window is restored to its normal size.
        if (f->isMaximized() || f->isMinimized()) {
            f->showNormal();
            return;
        }
        // The maximum size is capped at the screen's available area before maximising.
        if (QScreen* s = f->screen()) f->setMaximumSize(s->availableGeometry().size());
        f->showMaximized();
    });
}

void TBVThemeEngine::TitleBarMinimize()
{
    guardedNoDepth([&] {
        QWidget* f = activeForm();
        if (!f) return;
        // Windows are laid out by their layouts, which keep their arrangement while minimised.
        f->showMinimized();
    });
}

void TBVThemeEngine::TitleBarMouseDown(QWidget*, int button, int x, int y)
{
    // Only the left button starts a drag. The position is in the pressed widget's own coordinates.
    if (button != int(Qt::LeftButton)) return;
    Dragging = true;
    DragX = x;
    DragY = y;
}

void TBVThemeEngine::TitleBarMouseMove(QWidget* control, int x, int y)
{
    guardedNoDepth([&] {
        if (!Dragging) return;
        QWidget* f = activeForm();
        // When no window is active, the window that holds the pressed widget is moved instead.
        if (!f && control) f = control->window();
        if (!f || f->isMaximized() || f->isMinimized() || f->isFullScreen()) return;
        // The pressed widget moves with the window, so its local position differs from the press
        // point only by the mouse's motion. A press at (100,10) and a move at (110,12) move the
        // window by (10,2).
        f->move(f->x() + x - DragX, f->y() + y - DragY);
    });
}

void TBVThemeEngine::TitleBarMouseUp()
{
    // Also called once the platform has taken over a drag, so that later moves are ignored.
    Dragging = false;
}
