/*
 * Builds and runs the program's generic Qt dialogs: TBVForm stacks labelled controls in rows on a
 * body panel, adds a button bar, shows the window modally or not, and reads and writes control
 * values by name. Each form's window gets an application-wide key filter: key presses run the
 * shared ProcessKeyDown shortcuts and turn Enter into Tab, and key releases fire the buttons bound
 * to that key. A tracker of the Enter key lets a form ignore the release of an Enter pressed
 * before it opened. Calls go FormStart, then FormAddControl and FormButtons, then FormShowModal or
 * FormShowNormal, then FormFinish; when the dialog provider is scripted, answers come from
 * DialogAsk and no window is shown. TFormPadrao, TBVFormButtons and TBVFormProgress are built on
 * TBVForm, alongside a status panel and shared routines for date pickers, holidays, a
 * password-guarded screen editor, themed frames and control positions.
 */
#include "libForms.h"
#include "libTheme.h"

#include "libControls.h"
#include "libDialogSeam.h"
#include "libDialogs.h"
#include "libIcons.h"
#include "libText.h"
#include "libhtml.h"
#include "libformat.h"
#include "libsystem.h"
#include "libtrace.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>

#include <cmath>
#include <mutex>

// ------------------------------------------------------------------ keys

int KeyToVK(int qtKey)
{
    // Maps a Qt key code to the VK_ code used by the forms' button bindings; keys with no mapping
    // give 0, which the key-release path treats as "no button key".
    switch (qtKey) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Delete: return VK_DELETE;
    default: break;
    }
    // Qt's F1..F12 codes and the VK_ F codes are both contiguous, so the offset carries over:
    // Qt::Key_F5 gives VK_F1 + 4.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return VK_F1 + (qtKey - Qt::Key_F1);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;   // letters share their codes
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return qtKey;
    return 0;
}

// Suffix appended to a button caption to show its key, e.g. VK_F2 gives " (F2)"; keys other than
// Enter, Esc and F1..F12 get an empty suffix.
QString FormKeyCaption(int key)
{
    if (key == VK_RETURN) return QStringLiteral(" (ENTER)");
    if (key == VK_ESCAPE) return QStringLiteral(" (ESC)");
    if (key >= VK_F1 && key <= VK_F12) return QStringLiteral(" (F%1)").arg(key - VK_F1 + 1);
    return QString();
}

namespace {
// Walks from the widget up to its window, so focus on an inner child of a QPlainTextEdit or
// QTextEdit (its viewport) still counts as a memo; such widgets keep Enter for new lines.
bool isMemo(const QWidget* w)
{
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (qobject_cast<const QPlainTextEdit*>(p) || qobject_cast<const QTextEdit*>(p)) return true;
        if (p->isWindow()) break;
    }
    return false;
}

// Nearest widget of type T among w and its parents, stopping at the window, so a focused
// sub-editor inside a picker or combo finds that control.
template <class T>
T* ownerOf(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* t = qobject_cast<T*>(p)) return t;
        if (p->isWindow()) break;
    }
    return nullptr;
}

// True when ancestor is child itself or any QObject parent of it; used to recognise the same key
// event reaching the parents of its first receiver.
bool isAncestorOf(const QObject* ancestor, const QObject* child)
{
    for (const QObject* p = child; p; p = p->parent())
        if (p == ancestor) return true;
    return false;
}

// False when there is no application object yet or when called from a worker thread; every window
// operation below is skipped in those cases.
bool onMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// An application-wide key filter for the widgets of one window; the same event travelling to the
// parents of its first receiver is seen once.
class WindowKeyFilter : public QObject {
public:
    using Handler = std::function<bool(QWidget*, QKeyEvent*)>;
    // Installed on the application, not on the window, so key events reach the handler whichever
    // child widget of the window has focus.
    WindowKeyFilter(QWidget* window, Handler handler, QObject* parent)
        : QObject(parent), window_(window), handler_(std::move(handler))
    {
        qApp->installEventFilter(this);
    }
    // qApp can already be gone at shutdown; removal is only attempted while it exists.
    ~WindowKeyFilter() override
    {
        if (qApp) qApp->removeEventFilter(this);
    }
protected:
    // Lets through everything but key press and release, and events for widgets of other windows
    // or after the window has been destroyed (window_ is a QPointer and reads null then).
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() != QEvent::KeyPress && ev->type() != QEvent::KeyRelease) return false;
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w || !window_ || w->window() != window_) return false;
        // A key event propagated up the parent chain arrives again with the same pointer; when the
        // earlier receiver lies under the current object, the handler has already seen it and is
        // not run twice.
        if (ev == last_ && lastObj_ && isAncestorOf(obj, lastObj_)) return false;
        last_ = ev;
        lastObj_ = obj;
        bool handled = false;
        // The handler's result decides whether the event is swallowed; true stops Qt from
        // delivering it to the widget.
        guardedNoDepth([&] { handled = handler_(w, static_cast<QKeyEvent*>(ev)); });
        return handled;
    }
private:
    // Guarded pointers: window_ or lastObj_ becoming null after deletion ends or resets the
    // filtering instead of leaving a dangling comparison.
    QPointer<QWidget> window_;
    Handler handler_;
    QEvent* last_ = nullptr;
    QPointer<QObject> lastObj_;
};

// Tracks whether Enter is down, for the whole application.
class EnterTracker : public QObject {
public:
    // Follows only the physical press and release, since auto-repeated presses are ignored; read
    // through KeyEnterDown.
    bool down = false;
protected:
    bool eventFilter(QObject*, QEvent* ev) override
    {
        if (ev->type() == QEvent::KeyPress || ev->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(ev);
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !k->isAutoRepeat())
                down = ev->type() == QEvent::KeyPress;
        }
        return false;
    }
};
// Created once per application by installEnterTracker and parented to qApp, which deletes it.
EnterTracker* gEnterTracker = nullptr;

void installEnterTracker()
{
    // Installing twice is a no-op, and nothing is installed before the application object exists.
    if (gEnterTracker || !qApp) return;
    gEnterTracker = new EnterTracker;
    gEnterTracker->setParent(qApp);
    qApp->installEventFilter(gEnterTracker);
}

// Guards both global hooks below; readers copy a hook under the lock and call it after releasing
// it, so a hook can itself set hooks without deadlocking.
std::mutex gHookMutex;
TFormPadraoScript gFormPadraoScript;
std::function<bool()> gScreenEditAllowed;

// One row per standard button: object name, caption (the key suffix is added later), icon number
// and the modal result the button ends the dialog with.
struct ButtonType {
    const char* name;
    const char* caption;
    int icon;
    int result;
};
// FormButtons indexes this table with the TBVFormButtonType value, so the rows must stay in the
// order of that enum.
const ButtonType kButtonTypes[] = {
    {"btsalvar", "SALVAR", 26, mrOk},      {"btcancelar", "CANCELAR", 25, mrCancel}, {"btok", "OK", 24, mrOk},
    {"btyes", "SIM", 24, mrYes},           {"btno", "NÃO", 25, mrNo},                {"btreprint", "REIMPRIME", 21, mrReprint},
    {"btclose", "FECHAR", 27, mrClose},
};
}

// False until FormsInstall or a form has installed the tracker.
bool KeyEnterDown() { return gEnterTracker && gEnterTracker->down; }

// Call once at start-up: the Enter tracker is needed by KeyEnterDown, and the factory makes
// progress requests use TBVFormProgress windows.
void FormsInstall()
{
    installEnterTracker();
    SetProgressFactory([] { return std::unique_ptr<TBVProgress>(new TBVFormProgress); });
}

// ------------------------------------------------------------------ TBVFormWindow

TBVFormWindow::TBVFormWindow(TBVForm* owner) : QDialog(nullptr), owner_(owner) {}

// The window is parentless (QDialog(nullptr)) and only reports its showing back to the owning
// form.
void TBVFormWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter and Esc belong to the form's buttons (handled on release), never to QDialog's defaults.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TBVFormWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs after QDialog has shown the window, so OnShow's focus changes apply to visible widgets.
    if (owner_) owner_->OnShow();
}

// ------------------------------------------------------------------ TBVForm

class TBVForm::KeyFilter : public WindowKeyFilter {
public:
    using WindowKeyFilter::WindowKeyFilter;
};

TBVForm::TBVForm() = default;

// Destroying a form also destroys its window, the key filter and the control lists.
TBVForm::~TBVForm() { FormFinish(); }

// Must run on the main thread before any control or button is added; it resets the lists, so a
// form can be started again after FormFinish.
void TBVForm::FormStart(const QString& caption, int width, bool dialog, bool escCloses, bool themed)
{
    guardedNoDepth([&] {
        if (!onMainThread()) return;   // windows exist only on the main thread: the dialog answers "cancelled"
        installEnterTracker();
        // Records whether Enter is already down at open (typically the Enter that opened this
        // form); HandleKey then ignores that key's release so it does not press this form's Enter
        // button.
        EnterHeld = KeyEnterDown();
        controls_.clear();
        buttons_.clear();
        caption_ = TextCapitalize(caption);
        width_ = width;
        Window = new TBVFormWindow(this);
        // The window is not deleted on close; it lives until FormFinish deletes it, so values can
        // still be read after exec returns.
        Window->setAttribute(Qt::WA_DeleteOnClose, false);
        // The filter has no Qt parent; filter_ owns it, and FormFinish resets it before deleting
        // the window it watches.
        filter_ = std::make_unique<KeyFilter>(
            Window.data(), [this](QWidget* w, QKeyEvent* e) { return HandleKey(w, e); }, nullptr);
        Window->setWindowTitle(caption_);
        Window->setMinimumWidth(width);
        Window->resize(width, 150);
        EscCloses = escCloses;
        // Not a dialog: the window opens maximised instead of being sized to its controls.
        if (!dialog) Window->setWindowState(Qt::WindowMaximized);
        auto* layout = new QVBoxLayout(Window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* title = new QLabel(caption_, Window);
        title->setObjectName(QStringLiteral("pnTitle"));
        title->setAlignment(Qt::AlignCenter);
        title->setMinimumHeight(40);
        sys_settag(title, 2048 + 2097152);
        layout->addWidget(title);
        // The themed title bar comes from the form's own Theme when set, otherwise from the global
        // theme object only if that one has been started.
        if (themed) {
            if (Theme) Theme->TitleBarCreate(Window, caption_, false);
            else if (ApplyThemeObject().Started) ApplyThemeObject().TitleBarCreate(Window, caption_, false);
        }
        // Body takes all spare height (stretch 1) between the title and the button bar added later
        // by FormButtons.
        Body = new QWidget(Window);
        Body->setObjectName(QStringLiteral("pnBody"));
        layout->addWidget(Body, 1);
        // With no last panel the first row starts at the top (y 1, see GetLastPanelTop).
        LastPanel = nullptr;
        LastControl = nullptr;
    });
}

// Top for the next row: the bottom of the last panel that ended a row, or 1 when no row exists
// yet.
int TBVForm::GetLastPanelTop() const
{
    return guardedNoDepth(0, [&] { return LastPanel ? LastPanel->y() + LastPanel->height() : 1; });
}

// Adds a labelled control as its own row widget placed by absolute geometry inside Body, not by a
// layout; position picks a full row (0 or any other value), halves (1, 2) or thirds (3, 4, 5).
// Options are matched as upper-case words ending in ';', e.g. "REQUIRED;".
QWidget* TBVForm::FormAddControl(const QString& name, const QString& caption, int position, const QString& options,
                                 const QString& className)
{
    return guardedNoDepth(static_cast<QWidget*>(nullptr), [&]() -> QWidget* {
        if (!Body) return nullptr;
        // Class names are compared in upper case, so "TEdit" and "TEDIT" pick the same control.
        const QString cls = className.toUpper();
        const QString opts = options.toUpper();
        const auto has = [&](const char* word) { return opts.contains(QLatin1String(word)); };
        const int W = width_;
        // Worked example for a 400-wide form: half is 200 and third is 133 (lround of 133.33), so
        // position 1 spans 2..200, position 2 202..394, positions 3, 4 and 5 start at 2, 135 and
        // 268 with widths 131, 131 and 121, and a full row is 2..394.
        const int half = int(std::lround(W * 0.5));
        const int third = int(std::lround(W / 3.0));
        int left = 2, width = W - 8;
        bool endsRow = true;
        // Positions 1, 3 and 4 do not end the row, so the next control is placed at the same top;
        // only 2, 5 and full rows move LastPanel down.
        switch (position) {
        case 1: left = 2; width = half - 2; endsRow = false; break;
        case 2: left = half + 2; width = half - 8; break;
        case 3: left = 2; width = third - 2; endsRow = false; break;
        case 4: left = third + 2; width = third - 2; endsRow = false; break;
        case 5: left = third * 2 + 2; width = third - 12; break;
        default: break;
        }
        auto* row = new QWidget(Body);
        // Every row starts 55 high; the final height is set once the control type is known.
        row->setGeometry(left, GetLastPanelTop(), width, 55);
        row->setMinimumWidth(width);
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(0);
        // Only the panel that ends a row moves the next row down, and its own height is what
        // counts: a 100-high memo at position 1 followed by an edit at position 2 leaves the next
        // row 55 below their top.
        if (endsRow) LastPanel = row;

        // A caption holding a line break gets a wrapping label and a row tall enough for it (see
        // the resize after the control is made).
        const bool breakInLabel = caption.contains(QLatin1String("\r\n")) || caption.contains(QLatin1Char('\n'));
        // These classes show their caption themselves (check box, label) or have none, so no label
        // is made.
        const bool noLabel = cls == QLatin1String("TCHECKBOX") || cls == QLatin1String("TLABEL") ||
                             cls == QLatin1String("TTIPROPERTYGRID");
        if (!noLabel) {
            // Grids and progress bars keep a label row for layout but it is empty and hidden.
            const bool emptyLabel = cls == QLatin1String("TDBGRID") || cls == QLatin1String("TBCRADIALPROGRESSBAR") ||
                                    cls == QLatin1String("TBGRAFLASHPROGRESSBAR");
            // Windows line breaks are turned into '\n' so QLabel shows one break instead of two.
            auto* label = new QLabel(emptyLabel ? QString() : QString(caption).replace(QLatin1String("\r\n"), QLatin1String("\n")), row);
            label->setObjectName(QStringLiteral("lb") + name);
            sys_settag(label, 8192 + 2097152);
            label->setContentsMargins(3, 3, 3, 3);
            if (breakInLabel) label->setWordWrap(true);
            if (emptyLabel) label->hide();
            rowLayout->addWidget(label);
        }

        QWidget* control = nullptr;
        int rowHeight = 55;
        // The float editor uses the Brazilian Portuguese locale with two decimals, so it reads and
        // shows a comma as decimal separator.
        if (cls == QLatin1String("TFLOATSPINEDIT")) {
            auto* c = new QDoubleSpinBox(row);
            c->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
            c->setDecimals(2);
            c->setRange(-1e12, 1e12);   // maximum 0: no limit
            c->setValue(0);
            control = c;
        } else if (cls == QLatin1String("TSPINEDIT")) {
            auto* c = new QSpinBox(row);
            // The full int range, so no value the caller sets is clamped.
            c->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            c->setValue(0);
            control = c;
        } else if (cls == QLatin1String("TEDIT") || cls == QLatin1String("TMASKEDIT")) {
            auto* c = new QLineEdit(row);
            // TEdit and TMaskEdit both become a plain QLineEdit; only the PASSWORD; option changes
            // it, to hidden echo.
            if (has("PASSWORD;")) c->setEchoMode(QLineEdit::Password);
            control = c;
        } else if (cls == QLatin1String("TEDITBUTTON")) {
            auto* c = new TEditButton(row);
            if (has("PASSWORD;")) c->Edit()->setEchoMode(QLineEdit::Password);
            control = c;
        } else if (cls == QLatin1String("TDATETIMEPICKER")) {
            auto* c = new TDateTimePicker(row);
            // DATE; wins over TIME; when both are given; with neither the picker holds date and
            // time.
            c->SetKind(has("DATE;") ? dtkDate : has("TIME;") ? dtkTime : dtkDateTime);
            control = c;
        } else if (cls == QLatin1String("TCOMBOBOX")) {
            auto* c = new QComboBox(row);
            // Only an EDITABLE; combo gets inline completion; every combo starts with no item
            // selected, which GetEmpty reads as empty.
            c->setEditable(has("EDITABLE;"));
            if (c->isEditable() && c->completer()) c->completer()->setCompletionMode(QCompleter::InlineCompletion);
            c->setCurrentIndex(-1);
            control = c;
        } else if (cls == QLatin1String("TCHECKBOX")) {
            control = new QCheckBox(caption, row);
        } else if (cls == QLatin1String("TMEMO")) {
            // Memos and images get 100-high rows instead of 55.
            control = new QPlainTextEdit(row);
            rowHeight = 100;
        } else if (cls == QLatin1String("TCHECKLISTBOX")) {
            control = new TCheckListBox(row);
        } else if (cls == QLatin1String("TBCRADIALPROGRESSBAR") || cls == QLatin1String("TBGRAFLASHPROGRESSBAR")) {
            auto* c = new QProgressBar(row);
            c->setRange(0, 100);
            c->setValue(0);
            // The original class name is kept as a property, since both progress classes become
            // the same QProgressBar.
            c->setProperty("BVClass", className);
            control = c;
        } else if (cls == QLatin1String("TLABEL")) {
            control = new QLabel(caption, row);
            sys_settag(control, 8192 + 2097152);
        } else if (cls == QLatin1String("TTIPROPERTYGRID")) {
            control = new TTIPropertyGrid(row);
        } else if (cls == QLatin1String("TIMAGE")) {
            control = new TImage(row);
            rowHeight = 100;
        } else if (QWidget* dataAware = CreateDataAwareControl(cls, options, row, rowHeight)) {
            control = dataAware;
        }
        // An unknown class shows an error and adds nothing; the empty row widget created above
        // stays in Body.
        if (!control) {
            DialogError(QStringLiteral("A classe ") + className + QStringLiteral(" não é suportada por TBVForm!"));
            return nullptr;
        }
        row->resize(row->width(), rowHeight);
        // For a wrapping label the row grows to the layout's size hint if that is taller than the
        // class's default height.
        if (breakInLabel) row->resize(row->width(), qMax(rowHeight, rowLayout->sizeHint().height()));
        // A name the control already has (set by its own constructor) is kept; otherwise it is
        // named after the field.
        if (control->objectName().isEmpty()) control->setObjectName(name);
        if (sys_tag(control) == 0) sys_settag(control, 8192);
        rowLayout->addWidget(control, 1);
        // The record is what find, the value getters and DoValidate work on; Required comes only
        // from the REQUIRED; option.
        TBVFormControl fc;
        fc.Required = has("REQUIRED;");
        fc.Control = control;
        fc.Caption = caption;
        fc.Name = name;
        fc.ClassName = cls;
        controls_.append(fc);
        LastControl = control;
        return control;
    });
}

// Buttons are never default or auto-default, so QDialog never presses one by itself on Enter; all
// clicks, by mouse or bound key, go through FormButtonClick with the button's name.
QAbstractButton* TBVForm::FormAddButton(QWidget* parent, const QString& name, const QString& caption, int icon, int key,
                                        int modalResult, bool focusable)
{
    return guardedNoDepth(static_cast<QAbstractButton*>(nullptr), [&]() -> QAbstractButton* {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setDefault(false);
        // Non-focusable buttons are left out of the tab chain built by PrepareShow.
        b->setFocusPolicy(focusable ? Qt::StrongFocus : Qt::NoFocus);
        b->setMinimumWidth(170);
        sys_settag(b, 8192);
        IconLoad(b, icon);
        // The button's name is copied into the lambda, so the connection stays valid after the
        // local arguments are gone.
        QObject::connect(b, &QPushButton::clicked, b, [this, name] { FormButtonClick(name); });
        TBVFormButton fb;
        fb.Name = name;
        fb.Control = b;
        fb.Key = key;
        fb.ModalResult = modalResult;
        buttons_.append(fb);
        return b;
    });
}

// Appends the button bar below Body; keys pair with types by index and a type without a key gets
// 0, i.e. no key binding and no caption suffix.
void TBVForm::FormButtons(const QList<TBVFormButtonType>& types, const QList<int>& keys, bool focusable)
{
    guardedNoDepth([&] {
        if (!Window) return;
        auto* bar = new QWidget(Window);
        bar->setObjectName(QStringLiteral("pnButtons"));
        bar->setFixedHeight(50);
        auto* l = new QHBoxLayout(bar);
        l->setContentsMargins(3, 3, 3, 3);
        l->addStretch(1);
        for (int i = 0; i < types.size(); ++i) {
            // The enum value is used directly as the table index, e.g. the first type in the table
            // is "btsalvar".
            const ButtonType& t = kButtonTypes[int(types[i])];
            const int key = i < keys.size() ? keys[i] : 0;
            QAbstractButton* b = FormAddButton(bar, QString::fromLatin1(t.name),
                                               QString::fromUtf8(t.caption) + FormKeyCaption(key), t.icon, key,
                                               t.result, focusable);
            if (b) l->addWidget(b);
        }
        // Window's layout is the QVBoxLayout made in FormStart, holding title, body and now this
        // bar.
        static_cast<QVBoxLayout*>(Window->layout())->addWidget(bar);
    });
}

// Called right before showing: sets the tab order, sizes Body to its rows, applies the theme, and
// sizes and centres the window on the primary screen.
void TBVForm::PrepareShow()
{
    if (!Window || !Body) return;
    // Tab order: the body's controls in the order added, then the bar's buttons.
    QWidget* previous = nullptr;
    // Tab order follows insertion: controls in the order added, then buttons, skipping widgets
    // that take no focus.
    const auto chain = [&](QWidget* w) {
        if (!w || w->focusPolicy() == Qt::NoFocus) return;
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    };
    for (const TBVFormControl& c : controls_) chain(c.Control);
    for (const TBVFormButton& b : buttons_) chain(b.Control);
    // Rows are placed with setGeometry and not by a layout, so Body's minimum height must be set
    // from the lowest visible child's bottom, plus 2, or the window would cut rows off.
    int need = 0;
    for (QObject* o : Body->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden()) need = qMax(need, w->y() + w->height());
    if (need > 0) Body->setMinimumHeight(need + 2);
    // The form's own Theme wins over the global theme object, which is only applied if started.
    if (Theme) {
        sys_settag(Window, 131072);
        Theme->SetThemeToControls(Window);
    } else if (ApplyThemeObject().Started) {
        ApplyThemeObject().SetThemeToControls(Window);
    }
    Window->adjustSize();
    QSize s = Window->size();
    s.setWidth(qMax(s.width(), width_));
    // The window is capped at the screen's available area and centred in it, e.g. 600 high on a
    // 1000-high area gives a top at the area's y plus 200.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        Window->setMaximumSize(area.size());
        s = s.boundedTo(area.size());
        Window->resize(s);
        Window->move(area.x() + (area.width() - s.width()) / 2, area.y() + int(std::lround((area.height() - s.height()) / 2.0)));
    } else {
        Window->resize(s);
    }
}

// Runs from the window's showEvent: with no FirstFocus set, the first enabled, focusable control
// in insertion order gets focus.
void TBVForm::OnShow()
{
    if (!FirstFocus)
        for (const TBVFormControl& c : controls_)
            if (c.Control && c.Control->isEnabled() && c.Control->focusPolicy() != Qt::NoFocus) {
                c.Control->setFocus(Qt::OtherFocusReason);
                break;
            }
    // An explicit FirstFocus that is disabled or takes no focus is skipped, leaving focus as Qt
    // put it.
    if (FirstFocus && FirstFocus->isEnabled() && FirstFocus->focusPolicy() != Qt::NoFocus) {
        FirstFocus->setFocus(Qt::OtherFocusReason);
        QLineEdit* edit = qobject_cast<QLineEdit*>(FirstFocus.data());
        if (!edit)
            if (auto* eb = qobject_cast<TEditButton*>(FirstFocus.data())) edit = eb->Edit();
        if (edit) {
            // For a line edit, or the edit inside a TEditButton, SelectAll selects the whole text;
            // otherwise the cursor goes to the end with nothing selected.
            if (SelectAll) edit->selectAll();
            else { edit->deselect(); edit->setCursorPosition(edit->text().size()); }
        }
    }
}

// Returns true only when the dialog ended with mrOk; the exact result stays in modalResult_.
bool TBVForm::FormShowModal()
{
    return guardedNoDepth(false, [&] {
        if (!Window) return false;
        // Reset first, so a call on a worker thread or with no window ends as mrNone and false.
        modalResult_ = mrNone;
        if (!onMainThread()) return false;   // no window is ever shown from another thread
        if (DialogProvider()->Scripted()) {
            int mr = mrNone;
            // Scripted mode shows no window: answers are asked and applied up to 100 times while
            // they leave the result at mrNone (a confirm that failed validation); if none settles
            // it, the result is mrCancel.
            for (int i = 0; i < 100 && mr == mrNone; ++i) mr = ApplyScripted(ScriptedAnswer());
            modalResult_ = mr == mrNone ? mrCancel : mr;
            return modalResult_ == mrOk;
        }
        PrepareShow();
        const int r = Window ? Window->exec() : 0;
        // exec returns 0 when the window was rejected or closed, which becomes mrCancel; any other
        // value is what done() was given.
        modalResult_ = r == 0 ? mrCancel : r;
        return modalResult_ == mrOk;
    });
}

// Non-modal showing returns at once; used by the progress window, which updates itself through
// processEvents.
void TBVForm::FormShowNormal()
{
    guardedNoDepth([&] {
        if (!Window || !onMainThread()) return;
        PrepareShow();
        Window->show();
    });
}

// Safe to call more than once: everything is nulled, and the destructor calls it again.
void TBVForm::FormFinish()
{
    guardedNoDepth([&] {
        // The filter is removed before the window is deleted, so it never sees events of a dying
        // window.
        filter_.reset();
        if (Window) {
            Window->hide();
            // Window is a QPointer, so data() reads null if the window was already deleted
            // elsewhere.
            delete Window.data();
        }
        Window = nullptr;
        Body = nullptr;
        LastPanel = nullptr;
        LastControl = nullptr;
        FirstFocus = nullptr;
        controls_.clear();
        buttons_.clear();
    });
}

// Searched from the end, so when two controls share a name the later one wins; records whose
// widget is gone are skipped.
const TBVFormControl* TBVForm::find(const QString& name) const
{
    for (int i = controls_.size() - 1; i >= 0; --i)
        if (controls_[i].Name == name && controls_[i].Control) return &controls_[i];
    return nullptr;
}

QWidget* TBVForm::GetControl(const QString& name) const
{
    return guardedNoDepth(static_cast<QWidget*>(nullptr), [&]() -> QWidget* {
        const TBVFormControl* c = find(name);
        return c ? c->Control.data() : nullptr;
    });
}

// Emptiness per control type; an unknown name or an unlisted type (labels, images, check lists) is
// never empty, so a REQUIRED; flag on them never blocks.
bool TBVForm::GetEmpty(const QString& name) const
{
    return guardedNoDepth(false, [&] {
        const TBVFormControl* fc = find(name);
        if (!fc) return false;
        QWidget* w = fc->Control;
        const QString& cls = fc->ClassName;
        bool empty = false;
        if (DataAwareEmpty(w, cls, empty)) return empty;   // before their plain bases (an edit, a memo)
        if (auto* c = qobject_cast<QDoubleSpinBox*>(w)) return c->value() == 0;
        if (auto* c = qobject_cast<QSpinBox*>(w)) return c->value() == 0;
        if (auto* c = qobject_cast<QLineEdit*>(w)) return c->text().trimmed().isEmpty();
        if (auto* c = qobject_cast<TEditButton*>(w)) return c->text().trimmed().isEmpty();
        // A time picker counts as empty at 00:00, other picker kinds only when null.
        if (auto* c = qobject_cast<TDateTimePicker*>(w))
            return c->Kind() == dtkTime ? c->time() == QTime(0, 0) : c->IsNull();
        // The combo is recognised by its class name, since a data-aware combo could also be a
        // QComboBox; no selected item (index -1) is empty, even in an editable combo with typed
        // text.
        if (cls == QLatin1String("TCOMBOBOX")) return static_cast<QComboBox*>(w)->currentIndex() < 0;
        if (auto* c = qobject_cast<QCheckBox*>(w)) return !c->isChecked();
        if (auto* c = qobject_cast<QPlainTextEdit*>(w)) return c->toPlainText().trimmed().isEmpty();
        return false;
    });
}

// Returns the control's value as a QVariant of its natural type; indexForm makes combos return
// their index instead of their text, used by the numeric getters.
QVariant TBVForm::valueOf(const TBVFormControl& fc, bool indexForm) const
{
    QWidget* w = fc.Control;
    const QString& cls = fc.ClassName;
    QVariant v;
    if (DataAwareValue(w, cls, v)) return v;   // before their plain bases (an edit, a memo)
    if (auto* c = qobject_cast<QDoubleSpinBox*>(w)) return c->value();
    if (auto* c = qobject_cast<QSpinBox*>(w)) return c->value();
    if (auto* c = qobject_cast<QLineEdit*>(w)) return c->text();
    if (auto* c = qobject_cast<TEditButton*>(w)) return c->text();
    if (auto* c = qobject_cast<TDateTimePicker*>(w)) {
        // A null picker gives the integer 0, not an invalid QVariant.
        if (c->IsNull()) return 0;
        switch (c->Kind()) {
        case dtkDate: return DateFromQ(c->date());
        case dtkTime: return TimeFromQ(c->time());
        case dtkDateTime: return c->dateTime();
        }
    }
    // Checked by class name, as in GetEmpty.
    if (cls == QLatin1String("TCOMBOBOX")) {
        auto* c = static_cast<QComboBox*>(w);
        return indexForm ? QVariant(c->currentIndex()) : QVariant(c->currentText());
    }
    if (auto* c = qobject_cast<QCheckBox*>(w)) return c->isChecked();
    if (auto* c = qobject_cast<QPlainTextEdit*>(w)) return c->toPlainText();
    if (auto* c = qobject_cast<QProgressBar*>(w)) return c->value();
    return QVariant();
}

// The text form of a combo; an unknown name gives an invalid QVariant.
QVariant TBVForm::GetValue(const QString& name) const
{
    return guardedNoDepth(QVariant(), [&] {
        const TBVFormControl* fc = find(name);
        return fc ? valueOf(*fc, false) : QVariant();
    });
}

// Doubles go through FloatToStr and date-times through DateTimeToStr; bools become "True" or
// "False".
QString TBVForm::GetValueStr(const QString& name) const
{
    return guardedNoDepth(QString(), [&] {
        const QVariant v = GetValue(name);
        // An unknown name or unlisted type gives an empty string.
        if (v.isNull() || !v.isValid()) return QString();
        if (v.typeId() == QMetaType::Double) return FloatToStr(v.toDouble());
        if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        if (v.typeId() == QMetaType::QDateTime) return DateTimeToStr(DateTimeFromQ(v.toDateTime()));
        return v.toString();
    });
}

// 0 stands for "no date" whenever the name is unknown, the value is empty or a string does not
// parse.
TDateTime TBVForm::GetValueDT(const QString& name) const
{
    return guardedNoDepth(TDateTime(0), [&]() -> TDateTime {
        const QVariant v = GetValue(name);
        if (!v.isValid() || v.isNull()) return 0;
        if (v.typeId() == QMetaType::QDateTime) return DateTimeFromQ(v.toDateTime());
        if (v.typeId() == QMetaType::QDate) return DateFromQ(v.toDate());
        // Strings (edits, combo text) are parsed as date-time; a failed parse gives 0.
        if (v.typeId() == QMetaType::QString) {
            TDateTime d = 0;
            return TryStrToDateTime(v.toString(), d) ? d : 0;
        }
        // Any other type is read as a number, e.g. the integer 0 of a null picker gives 0.
        return v.toDouble();
    });
}

namespace {
// Bool counts as a number, so a check box reads as 1 or 0 through the numeric getters.
bool isNumberType(int id)
{
    switch (id) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}
// Double and Float are left out, so GetValueInteger returns 0 for them instead of truncating.
bool isIntegerType(int id)
{
    switch (id) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}
}

// Only numeric variants count: a TEdit holding "12" is a string and gives 0.0, while a combo gives
// its index (e.g. 2.0 for the third item).
double TBVForm::GetValueFloat(const QString& name) const
{
    return guardedNoDepth(0.0, [&] {
        const TBVFormControl* fc = find(name);
        if (!fc) return 0.0;
        const QVariant v = valueOf(*fc, true);
        // 0.0 also covers unknown names and strings.
        return isNumberType(v.typeId()) ? v.toDouble() : 0.0;
    });
}

// A float spin edit holding 3.5 gives 0 here (its Double is not an integer type), while a spin
// edit holding 3 gives 3 and a ticked check box gives 1.
int TBVForm::GetValueInteger(const QString& name) const
{
    return guardedNoDepth(0, [&] {
        const TBVFormControl* fc = find(name);
        if (!fc) return 0;
        const QVariant v = valueOf(*fc, true);
        return isIntegerType(v.typeId()) ? v.toInt() : 0;
    });
}

// True only for a ticked check box (or another control whose value is a Bool true); any other
// value is false.
bool TBVForm::GetValueBool(const QString& name) const
{
    return guardedNoDepth(false, [&] {
        const QVariant v = GetValue(name);
        return v.typeId() == QMetaType::Bool && v.toBool();
    });
}

// Does nothing for an unknown name or a control that is disabled or takes no focus.
void TBVForm::SetFocus(const QString& name)
{
    guardedNoDepth([&] {
        QWidget* w = GetControl(name);
        if (w && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) w->setFocus(Qt::OtherFocusReason);
    });
}

// Sets a control's value by name, converting the variant to the control's type; false only for an
// unknown name or an unsupported control.
bool TBVForm::SetValue(const QString& name, const QVariant& value)
{
    return guardedNoDepth(false, [&] {
        const TBVFormControl* fc = find(name);
        if (!fc) return false;
        QWidget* w = fc->Control;
        if (DataAwareSetValue(w, fc->ClassName, value)) return true;   // before their plain bases
        if (auto* c = qobject_cast<QDoubleSpinBox*>(w)) c->setValue(value.toDouble());
        else if (auto* c = qobject_cast<QSpinBox*>(w)) c->setValue(value.toInt());
        else if (auto* c = qobject_cast<QLineEdit*>(w)) c->setText(value.toString());
        else if (auto* c = qobject_cast<TEditButton*>(w)) c->setText(value.toString());
        else if (auto* c = qobject_cast<TDateTimePicker*>(w)) {
            // An invalid or null value clears the picker.
            if (!value.isValid() || value.isNull()) c->SetNull();
            else if (value.typeId() == QMetaType::QDate) c->SetValue(DateFromQ(value.toDate()));
            else if (value.typeId() == QMetaType::QDateTime) c->SetValue(DateTimeFromQ(value.toDateTime()));
            else if (value.typeId() == QMetaType::QTime) c->SetValue(TimeFromQ(value.toTime()));
            else if (value.typeId() == QMetaType::QString) {
                TDateTime d = 0;
                // A string is tried as date-time, then date, then time; if all fail the picker
                // gets 0.
                if (!TryStrToDateTime(value.toString(), d) && !TryStrToDate(value.toString(), d)) TryStrToTime(value.toString(), d);
                c->SetValue(d);
            } else c->SetValue(value.toDouble());
        } else if (fc->ClassName == QLatin1String("TCOMBOBOX")) {
            auto* c = static_cast<QComboBox*>(w);
            // Integers select by index; Bool is excluded so true or false is looked up as the text
            // "true" or "false".
            if (isIntegerType(value.typeId()) && value.typeId() != QMetaType::Bool) c->setCurrentIndex(value.toInt());
            else {
                const int i = c->findText(value.toString());
                // A text not among the items clears the selection of a non-editable combo (index
                // -1) but is typed into an editable one.
                if (i >= 0 || !c->isEditable()) c->setCurrentIndex(i);
                else c->setCurrentText(value.toString());
            }
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) c->setChecked(value.toBool());
        else if (auto* c = qobject_cast<QPlainTextEdit*>(w)) c->setPlainText(value.toString());
        else if (auto* c = qobject_cast<TCheckListBox*>(w)) {
            // Ticks exactly the items whose text is in the list and unticks all others.
            const QStringList ticked = value.toStringList();
            for (int i = 0; i < c->count(); ++i) c->SetChecked(i, ticked.contains(c->item(i)->text()));
        } else if (auto* c = qobject_cast<QProgressBar*>(w)) c->setValue(value.toInt());
        else if (!DataAwareSetValue(w, fc->ClassName, value)) return false;
        return true;
    });
}

// Key handler of the form's WindowKeyFilter; presses run shortcuts, Enter-as-Tab and the
// AllowedChars filter, while button keys and Esc act on release.
bool TBVForm::HandleKey(QWidget*, QKeyEvent* event)
{
    const int vk = KeyToVK(event->key());
    QWidget* focus = QApplication::focusWidget();
    // Focus in another window (e.g. a popup above this form) is ignored.
    if (focus && focus->window() != Window) focus = nullptr;
    if (event->type() == QEvent::KeyPress) {
        if (vk == VK_RETURN && !event->isAutoRepeat()) EnterHeld = false;   // a fresh Enter in this window
        if (focus) {
            int key = event->key();
            // Shared shortcuts (holidays, Delete, picker steps, Ctrl+E) come first; a handled key
            // is swallowed.
            if (ProcessKeyDown(focus, key, event->modifiers())) return true;
        }
        // In a memo Enter and all other keys go to the memo unchanged.
        if (focus && isMemo(focus)) return false;
        // Enter moves focus to the next control; the button bound to Enter acts only on the
        // release.
        if (vk == VK_RETURN) {
            int key = event->key();
            EnterAsTab(key);
            return true;
        }
        // With AllowedChars set, a printable character not in it is swallowed, e.g. "0123456789"
        // blocks letters; control keys pass.
        if (!AllowedChars.trimmed().isEmpty() && !event->text().isEmpty()) {
            const QChar ch = event->text().at(0);
            if (ch.isPrint() && !AllowedChars.contains(ch)) return true;
        }
        return false;
    }
    // Key up: the buttons' keys.
    if (event->isAutoRepeat() || vk == 0) return false;
    // Only the first button bound to the key acts.
    for (const TBVFormButton& b : buttons_) {
        if (b.Key != vk) continue;
        // Swallows only the release of the Enter that was already held when the form opened; later
        // Enter presses clear EnterHeld on press.
        if (vk == VK_RETURN && EnterHeld) {
            EnterHeld = false;   // the release of the Enter that opened the window
            return true;
        }
        FormButtonClick(b.Name);
        return true;
    }
    // Esc with no button bound to it closes as cancelled when the form allows it.
    if (vk == VK_ESCAPE && EscCloses) {
        modalResult_ = mrCancel;
        if (Window) Window->done(mrCancel);
        return true;
    }
    return false;
}

// Ok and Yes buttons validate first and leave the window open when invalid; other buttons end the
// dialog directly.
void TBVForm::FormButtonClick(const QString& buttonName)
{
    guardedNoDepth([&] {
        for (const TBVFormButton& b : buttons_) {
            if (b.Name != buttonName) continue;
            const int mr = b.ModalResult;
            if (mr == mrOk || mr == mrYes) {
                DoValidate();
                if (!Valid) return;
            }
            modalResult_ = mr;
            // Without a visible window (scripted mode) only modalResult_ is set, which
            // ApplyScripted reads back.
            if (Window && Window->isVisible()) {
                if (Window->isModal()) Window->done(mr);
                else Window->setResult(mr);
            }
            return;
        }
    });
}

// Sets Valid; stops at the first required control that GetEmpty reports empty, focuses it and
// shows an error naming it.
void TBVForm::DoValidate()
{
    Valid = false;
    for (const TBVFormControl& c : controls_) {
        if (!c.Required || !c.Control || !GetEmpty(c.Name)) continue;
        if (c.Control->isEnabled()) c.Control->setFocus(Qt::OtherFocusReason);
        // Colons are removed from the caption, so "Nome:" reads as "Nome" in the message.
        QString x = c.Caption;
        x.remove(QLatin1Char(':'));
        // Check boxes are asked to be ticked ("marcar") instead of filled ("preencher").
        const bool check = qobject_cast<QCheckBox*>(c.Control.data()) != nullptr;
        DialogError(QStringLiteral("É necessário ") +
                    (check ? QStringLiteral("marcar o campo ") : QStringLiteral("preencher o campo ")) +
                    QLatin1Char('"') + x + QLatin1Char('"') + QLatin1Char('!'));
        return;
    }
    Valid = true;
    // OnValidate runs only after every required field passed and can still change Valid;
    // TFormPadrao sets it to ValidForm().
    if (OnValidate) OnValidate(this);
}

// Describes the form to the dialog provider: its caption, DialogName, the first control's caption
// as text and every named control's current value.
QVariant TBVForm::ScriptedAnswer()
{
    TDialogRequest r;
    r.kind = TDialogKind::Input;
    r.caption = caption_;
    r.name = DialogName;
    r.text = controls_.isEmpty() ? QString() : controls_.first().Caption;
    for (const TBVFormControl& c : controls_)
        if (c.Control && !c.Name.isEmpty()) r.values.insert(c.Name, valueOf(c, false));
    // The answer's type decides its meaning in ApplyScripted.
    return DialogAsk(r);
}

// Turns a scripted answer into a modal result; mrNone means the form must be asked again (see
// FormShowModal).
int TBVForm::ApplyScripted(const QVariant& answer)
{
    // Presses a button by name; an unknown name gives mrCancel.
    const auto press = [&](const QString& name) -> int {
        for (const TBVFormButton& b : buttons_)
            if (b.Name == name) {
                modalResult_ = mrNone;
                FormButtonClick(name);
                return modalResult_;   // mrNone when the validation kept the window open
            }
        return mrCancel;
    };
    // Confirms through the first Ok or Yes button; a form without one only validates, giving mrOk
    // or mrNone.
    const auto confirm = [&]() -> int {
        for (const TBVFormButton& b : buttons_)
            if (b.ModalResult == mrOk || b.ModalResult == mrYes) return press(b.Name);
        DoValidate();
        return Valid ? mrOk : mrNone;
    };
    // No answer cancels.
    if (!answer.isValid() || answer.isNull()) return mrCancel;
    switch (answer.typeId()) {
    case QMetaType::Bool:
        return answer.toBool() ? confirm() : mrCancel;
    // An integer presses the first button with that modal result; with no such button the integer
    // itself is returned as the result.
    case QMetaType::Int:
    case QMetaType::LongLong: {
        const int mr = answer.toInt();
        for (const TBVFormButton& b : buttons_)
            if (b.ModalResult == mr) return press(b.Name);
        return mr;
    }
    case QMetaType::QString:
        return press(answer.toString());
    // A map sets each listed control by name, then presses "Button", or applies "ModalResult" as
    // an integer answer, or else confirms.
    case QMetaType::QVariantMap: {
        const QVariantMap m = answer.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            if (it.key() != QLatin1String("Button") && it.key() != QLatin1String("ModalResult")) SetValue(it.key(), it.value());
        if (m.contains(QStringLiteral("Button"))) return press(m.value(QStringLiteral("Button")).toString());
        if (m.contains(QStringLiteral("ModalResult"))) return ApplyScripted(m.value(QStringLiteral("ModalResult")).toInt());
        return confirm();
    }
    default:
        // Any other type counts as yes or no by its bool conversion.
        return answer.toBool() ? confirm() : mrCancel;
    }
}

// ------------------------------------------------------------------ TFormPadrao

void SetFormPadraoScript(TFormPadraoScript script)
{
    // The hook is read by TFormPadrao::ScriptedAnswer.
    std::lock_guard lock(gHookMutex);
    gFormPadraoScript = std::move(script);
}

// Gives the script's answer once per showing: property_asked_ is cleared in ExecuteForm, so with
// the 100-round loop of FormShowModal a failed confirm is followed by an invalid answer, i.e.
// mrCancel.
QVariant TFormPadrao::ScriptedAnswer()
{
    // Copied under the lock and called after it is released.
    TFormPadraoScript script;
    {
        std::lock_guard lock(gHookMutex);
        script = gFormPadraoScript;
    }
    // One answer per showing: a script whose values do not validate ends as cancelled.
    if (!property_asked_) {
        // Set before calling the script, so an empty hook also counts as the one answer.
        property_asked_ = true;
        if (script) return script(*this);
    }
    return QVariant();
}

// Runs a whole TFormPadrao dialog: start, buttons, CreateControls, modal show, then Confirmed or
// Canceled, and always FormFinish.
void TFormPadrao::ExecuteForm(const QString& caption, int width, bool okOnly, bool enterConfirms)
{
    guardedNoDepth([&] {
        // Validation of this dialog is the subclass's ValidForm, run after the REQUIRED; checks
        // pass.
        OnValidate = [this](TBVForm*) { Valid = ValidForm(); };
        FormStart(caption, width, true, true, true);
        // Ok is bound to Enter or to F2; Cancel to Esc.
        const int confirm = enterConfirms ? VK_RETURN : VK_F2;
        // Buttons are added before CreateControls, but the bar sits below Body in the window's
        // layout.
        if (okOnly) FormButtons({fbOk}, {confirm}, true);
        else FormButtons({fbOk, fbCancel}, {confirm, VK_ESCAPE}, true);
        // Subclasses add their controls here, after FormStart, so Body exists.
        CreateControls();
        // Reset right before showing, so each showing gets one scripted answer.
        property_asked_ = false;
        // Confirmed and Canceled run while the controls still exist, so they can read values;
        // FormConfirmed records the outcome for callers.
        if (FormShowModal()) {
            Confirmed();
            FormConfirmed = true;
        } else {
            Canceled();
            FormConfirmed = false;
        }
        FormFinish();
    });
}

// ------------------------------------------------------------------ TBVFormButtons

TBVFormButtons::TBVFormButtons() = default;
// Destruction finishes the form if Execute was not followed by Finish.
TBVFormButtons::~TBVFormButtons() { Finish(); }

// Starts a menu of up to 11 buttons stacked in a fresh form; Start must precede AddButton and
// Execute.
void TBVFormButtons::Start(const QString& caption, int width)
{
    guardedNoDepth([&] {
        // Slots are numbered 1..11; count_ is the next free one.
        count_ = 1;
        form_ = std::make_unique<TBVForm>();
        form_->DialogName = QStringLiteral("TBVFormButtons");
        form_->FormStart(caption, width, true, true, true);
        for (int i = 1; i <= 11; ++i) {
            names_[i].clear();
            captions_[i].clear();
            icons_[i] = 24;
            results_[i] = 0;
            // Slot i is bound to F(i+1), matching its caption suffix, so the menu uses F2..F12.
            keys_[i] = i + 112;
            keyCaptions_[i] = QStringLiteral(" F%1").arg(i + 1);
        }
    });
}

// Adding a 12th button shows an error and is ignored.
void TBVFormButtons::AddButton(const QString& name, const QString& caption, int icon)
{
    guardedNoDepth([&] {
        if (count_ < 1 || count_ > 11) {
            DialogError(QStringLiteral("O menu de botões comporta no máximo 11 botões!"));
            return;
        }
        names_[count_] = name;
        captions_[count_] = caption;
        icons_[count_] = icon;
        // Each slot gets its own modal result, slot number plus 32, which Execute maps back to the
        // chosen name.
        results_[count_] = count_ + 32;
        ++count_;
    });
}

// chosen stays empty when the menu is closed, cancelled or never started.
void TBVFormButtons::Execute(QString& chosen)
{
    // Cleared before the guarded work, so an early return leaves it empty.
    chosen.clear();
    guardedNoDepth([&] {
        if (!form_ || !form_->Body) return;
        // Unlike FormAddControl rows, these buttons are placed by a layout on Body.
        auto* layout = new QVBoxLayout(form_->Body);
        layout->setContentsMargins(2, 0, 2, 2);
        // Each button is moved into a holder widget with 10-pixel margins, one holder per row.
        const auto add = [&](const QString& name, const QString& caption, int icon, int key, int result) {
            QAbstractButton* b = form_->FormAddButton(form_->Body, name, caption, icon, key, result, true);
            if (!b) return;
            b->setFixedHeight(50);
            auto* holder = new QWidget(form_->Body);
            auto* hl = new QVBoxLayout(holder);
            hl->setContentsMargins(10, 10, 10, 10);
            b->setParent(holder);
            hl->addWidget(b);
            layout->addWidget(holder);
        };
        // Only filled slots are shown, in slot order, with their key suffix.
        for (int i = 1; i <= 11; ++i)
            if (!names_[i].isEmpty()) add(names_[i], captions_[i] + keyCaptions_[i], icons_[i], keys_[i], results_[i]);
        // The closing button is bound to Esc and ends with mrCancel, which matches no slot.
        add(QStringLiteral("btFechar"), QStringLiteral("FECHAR ESC"), 25, VK_ESCAPE, mrCancel);
        form_->FormShowModal();
        const int mr = form_->ModalResult();
        // The first filled slot whose result equals the dialog's result names the choice.
        for (int i = 1; i <= 11; ++i)
            if (!names_[i].isEmpty() && results_[i] == mr) {
                chosen = names_[i];
                break;
            }
    });
}

// Safe to call repeatedly; later calls find form_ empty.
void TBVFormButtons::Finish()
{
    guardedNoDepth([&] {
        if (form_) form_->FormFinish();
        form_.reset();
    });
}

// ------------------------------------------------------------------ TBVPanelStatus

TBVPanelStatus::~TBVPanelStatus() { Finish(); }

// Shows a centred 500x250 status panel with a Cancel button over the active window; it is built
// once and reused by later calls, and Cancelled is reset on each call.
void TBVPanelStatus::Start()
{
    guardedNoDepth([&] {
        Cancelled = false;
        QWidget* window = QApplication::activeWindow();
        if (!panel_) {
            // With no active window nothing is shown on the first call.
            if (!window) return;
            panel_ = new QFrame(window);
            panel_->setObjectName(QStringLiteral("pnStatus"));
            static_cast<QFrame*>(panel_.data())->setFrameShape(QFrame::StyledPanel);
            // Centred in the window, e.g. a 900x600 window puts it at 200, 175.
            panel_->setGeometry(int(std::lround((window->width() - 500) / 2.0)),
                                int(std::lround((window->height() - 250) / 2.0)), 500, 250);
            auto* l = new QVBoxLayout(panel_);
            l->setContentsMargins(10, 10, 10, 10);
            label_ = new QLabel(panel_);
            label_->setObjectName(QStringLiteral("lbStatus"));
            label_->setWordWrap(true);
            label_->setAlignment(Qt::AlignCenter);
            sys_settag(label_, 2048 + 2097152);
            l->addWidget(label_, 1);
            auto* bl = new QHBoxLayout;
            bl->setContentsMargins(30, 0, 30, 0);
            button_ = new QPushButton(QStringLiteral("CANCELAR"), panel_);
            button_->setObjectName(QStringLiteral("btCancelar"));
            button_->setFixedHeight(60);
            sys_settag(button_, 2048 + 2097152);
            // Cancel only sets Cancelled and hides the panel; the running work has to poll
            // Cancelled.
            QObject::connect(button_, &QPushButton::clicked, panel_, [this] {
                Cancelled = true;
                if (panel_) panel_->hide();
            });
            bl->addWidget(button_);
            l->addLayout(bl);
        }
        // The theme is reapplied on each Start.
        ApplyThemeObject().SetThemeToControls(panel_);
        panel_->setAutoFillBackground(true);
        sys_settag(panel_, 65536);
        panel_->show();
        panel_->raise();
        // Lets the panel paint at once when the caller is busy on the main thread.
        QCoreApplication::processEvents();
        if (window) window->repaint();
    });
}

// Updates the text and pumps events so it shows while the caller keeps working.
void TBVPanelStatus::Status(const QString& text)
{
    guardedNoDepth([&] {
        if (label_) label_->setText(text);
        // Pumping events here also delivers clicks on the Cancel button.
        QCoreApplication::processEvents();
        if (QWidget* w = QApplication::activeWindow()) w->repaint();
    });
}

// Children are deleted before the panel; each is a guarded pointer, so one already deleted reads
// null.
void TBVPanelStatus::Finish()
{
    guardedNoDepth([&] {
        delete button_.data();
        delete label_.data();
        delete panel_.data();
    });
}

// ------------------------------------------------------------------ TBVFormProgress

TBVFormProgress::~TBVFormProgress() { FinishProgress(); }

// Opens a non-modal, frameless, always-on-top window with an optional bar (range 0 to maximum)
// above a centred label; a window still open from an earlier call is closed first.
void TBVFormProgress::StartProgress(const QString& caption, bool withBar, int maximum)
{
    guardedNoDepth([&] {
        FinishProgress();
        form_ = std::make_unique<TBVForm>();
        form_->DialogName = QStringLiteral("TBVFormProgress");
        // Esc does not close the progress window and it gets no themed title bar.
        form_->FormStart(caption, 400, true, false, false);
        if (withBar) {
            // The bar is made through FormAddControl as a flash progress class, which becomes a
            // QProgressBar.
            bar_ = qobject_cast<QProgressBar*>(form_->FormAddControl(QStringLiteral("progresso"), QString(), 0, QString(),
                                                                     QStringLiteral("TBGRAFlashProgressBar")));
            if (bar_) {
                bar_->setRange(0, maximum);
                // The bar's row widget is resized to 80 pixels with 10-pixel margins.
                bar_->parentWidget()->resize(bar_->parentWidget()->width(), 80);
                bar_->parentWidget()->layout()->setContentsMargins(10, 10, 10, 10);
            }
        }
        label_ = qobject_cast<QLabel*>(
            form_->FormAddControl(QStringLiteral("label"), QString(), 0, QString(), QStringLiteral("TLabel")));
        if (label_) {
            label_->parentWidget()->resize(label_->parentWidget()->width(), 80);
            label_->parentWidget()->layout()->setContentsMargins(5, 5, 5, 5);
            sys_settag(label_, 4096 + 2097152);
            label_->setAlignment(Qt::AlignCenter);
            label_->setWordWrap(true);
        }
        // Flags are set before the first show.
        form_->Window->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        // FormShowNormal returns at once; StatusProgress drives later updates.
        form_->FormShowNormal();
        QCoreApplication::processEvents();
    });
}

// Pumps events, then sets the text and bar position and repaints; a position outside the bar's
// range is handled by QProgressBar.
void TBVFormProgress::StatusProgress(const QString& text, int position)
{
    guardedNoDepth([&] {
        QCoreApplication::processEvents();
        if (label_) label_->setText(text);
        if (bar_) bar_->setValue(position);
        if (form_ && form_->Window) form_->Window->repaint();
    });
}

// Safe to call when nothing is open.
void TBVFormProgress::FinishProgress()
{
    guardedNoDepth([&] {
        if (form_) form_->FormFinish();
        form_.reset();
        label_ = nullptr;
        bar_ = nullptr;
    });
}

// 0 when there is no bar.
int TBVFormProgress::GetAtualPosition() const { return bar_ ? bar_->value() : 0; }

// ------------------------------------------------------------------ shared form routines

void ShowHolidays(const QDate& shown, bool wholeYear)
{
    // Lists the national holidays of the shown date's month, or of its whole year, in an info
    // dialog; nothing is shown when there are none.
    if (!shown.isValid()) return;
    const QDate first = wholeYear ? QDate(shown.year(), 1, 1) : QDate(shown.year(), shown.month(), 1);
    // For a month, last is the day before the next month's day 1, so a 29-day February ends on day
    // 29.
    const QDate last = wholeYear ? QDate(shown.year(), 12, 31) : first.addMonths(1).addDays(-1);
    const QString lines = HolidayLines(first, last);
    if (lines.isEmpty()) return;
    // The month name is shown in upper case, the year as a number.
    const QString period = wholeYear ? QString::number(shown.year()) : TextUpperCase(NomeMes(shown.month()));
    DialogInfo(QStringLiteral("FERIADOS DE ") + period + QStringLiteral("\r\n") + lines);
}

namespace {

// Steps a plain picker by one day (date kind) or one hour (time kind, wrapping at midnight).
void stepPicker(TDateTimePicker* p, int sign)
{
    if (p->Kind() == dtkDate) {
        // A null date picker steps from today.
        const QDate base = p->IsNull() ? QDate::currentDate() : p->date();
        p->setDateTime(QDateTime(base.addDays(sign), QTime(0, 0)));
    } else if (p->Kind() == dtkTime) {
        // Works in whole seconds; adding 86400 keeps the remainder non-negative: 23:30 plus one
        // hour gives 174600 % 86400 = 1800 s, i.e. 00:30, and 00:30 minus one gives 23:30.
        const int secs = (p->time().msecsSinceStartOfDay() / 1000 + sign * 3600 + 86400) % 86400;
        p->setTime(QTime(0, 0).addSecs(secs));
    }
}

// Asks for the screen-edit password; only today's ScreenEditCode opens the property editor on the
// active window.
void runScreenEditor()
{
    QString typed;
    if (!DialogInputPassword(QStringLiteral("Edição de Tela"), QStringLiteral("Senha para Edição"), QString(), typed)) return;
    if (typed != ScreenEditCode(QDate::currentDate())) return;
    QWidget* window = QApplication::activeWindow();
    if (!window) return;
    // The editor runs its own modal form and returns after it closes.
    TBVControlEditor editor;
    editor.EditControlForm(window);
}
}

// One line per national holiday between first and last inclusive, joined with CRLF; empty when
// there is none.
QString HolidayLines(const QDate& first, const QDate& last)
{
    QStringList lines;
    // An invalid first date yields no lines.
    for (QDate d = first; d.isValid() && d <= last; d = d.addDays(1)) {
        QString name;
        if (!FeriadoNacional(DateFromQ(d), name)) continue;
        // dayOfWeek % 7 + 1 turns Qt's Monday 1..Sunday 7 into Sunday 1..Saturday 7, e.g. Sunday 7
        // becomes 1 and Monday 1 becomes 2.
        lines << NomeDiaSemana(d.dayOfWeek() % 7 + 1) + QStringLiteral(", ") + DateToStr(DateFromQ(d)) +
                     QStringLiteral(": ") + name;
    }
    return lines.join(QStringLiteral("\r\n"));
}

void SetScreenEditAllowedHook(std::function<bool()> hook)
{
    // An empty hook disables the Ctrl+E screen editor.
    std::lock_guard lock(gHookMutex);
    gScreenEditAllowed = std::move(hook);
}

bool ScreenEditAllowed()
{
    std::function<bool()> hook;
    {
        std::lock_guard lock(gHookMutex);
        hook = gScreenEditAllowed;
    }
    // False without a hook; the hook runs outside the lock.
    return hook && hook();
}

QString ScreenEditCode(const QDate& day)
{
    // A fixed rule that changes every day: a mix of the date's digits, eight digits long.
    const qint64 n = qint64(day.year()) * 10000 + day.month() * 100 + day.day();
    // n is the date written as the number year-month-day (four, two and two digits); it is
    // combined with the day of the year and kept to its last eight digits.
    const qint64 code = (n * 7919 + qint64(day.dayOfYear()) * 104729) % 100000000;
    // Zero-padded, so a code below 10000000 still has eight digits.
    return QStringLiteral("%1").arg(code, 8, 10, QLatin1Char('0'));
}

// Shared key shortcuts for a focused control; on handling, key is set to 0 and true is returned so
// callers swallow the event.
bool ProcessKeyDown(QWidget* control, int& key, Qt::KeyboardModifiers shift)
{
    return guardedNoDepth(false, [&] {
        // Ctrl+E opens the screen editor whatever has focus, and the key then goes on to the
        // checks below.
        if ((shift & Qt::ControlModifier) && key == Qt::Key_E && ScreenEditAllowed()) runScreenEditor();
        if (!control) return false;
        // Plain letters only: with Ctrl or Alt held, A, F and T are not shortcuts.
        const bool letter = !(shift & (Qt::ControlModifier | Qt::AltModifier));
        const bool keypad = shift & Qt::KeypadModifier;
        int consumed = 0;
        // Data-aware controls decide first; a key they recognise ends the checks, swallowed only
        // when consumed is non-zero.
        if (DataAwareKeyDown(control, key, shift, consumed)) {
            if (consumed) key = 0;
            return consumed != 0;
        }
        auto* picker = ownerOf<TDateTimePicker>(control);
        // A picker takes precedence, so a combo inside a picker is not treated as a combo.
        auto* combo = picker ? nullptr : ownerOf<QComboBox>(control);
        // Delete clears a non-editable combo's selection or a writable picker; in editable combos
        // and plain edits it deletes text as usual.
        if (key == Qt::Key_Delete) {
            if (combo && !combo->isEditable()) {
                combo->setCurrentIndex(-1);
                key = 0;
                return true;
            }
            if (picker && !picker->isReadOnly()) {
                picker->SetNull();
                key = 0;
                return true;
            }
            return false;
        }
        if (!picker) return false;
        // A shows the whole year's holidays and F the month's, from the picker's date or today;
        // for time pickers the key is swallowed without a dialog.
        if (letter && (key == Qt::Key_A || key == Qt::Key_F)) {
            if (picker->Kind() == dtkDate) ShowHolidays(picker->IsNull() ? QDate::currentDate() : picker->date(), key == Qt::Key_A);
            key = 0;
            return true;
        }
        // T puts the current date and time in a writable picker.
        if (letter && key == Qt::Key_T && !picker->isReadOnly()) {
            picker->setDateTime(QDateTime::currentDateTime());
            key = 0;
            return true;
        }
        // Keypad plus and minus step the picker by one day or one hour (see stepPicker); the main
        // keyboard's keys are left for typing.
        if (keypad && (key == Qt::Key_Plus || key == Qt::Key_Minus) && !picker->isReadOnly()) {
            stepPicker(picker, key == Qt::Key_Plus ? 1 : -1);
            key = 0;
            return true;
        }
        return false;
    });
}

// Turns Enter into a move to the next focusable control of the same window; other keys return
// false untouched.
bool EnterAsTab(int& key)
{
    return guardedNoDepth(false, [&] {
        // Both Return and keypad Enter count.
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        QWidget* focus = QApplication::focusWidget();
        // Memos keep Enter for a new line.
        if (focus && isMemo(focus)) return false;
        // Enter is consumed even when nothing has focus.
        key = 0;
        if (!focus) return true;
        QWidget* w = focus;
        // The walk stops after one full turn of the focus chain, at its end, or after 10000 steps.
        for (int guard = 0; guard < 10000; ++guard) {
            w = w->nextInFocusChain();
            if (!w || w == focus) break;
            // Skips widgets of other windows, widgets without tab focus, hidden or disabled ones
            // and those that hand their focus to a proxy.
            if (w->window() == focus->window() && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() &&
                w->isEnabled() && !w->focusProxy()) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
        }
        return true;
    });
}

// Gives a window not built by TBVForm the same shortcuts and Enter-as-Tab, but no button keys.
void InstallFormKeys(QWidget* window)
{
    if (!window) return;
    installEnterTracker();
    // The filter is parented to the window, so it is deleted with it.
    new WindowKeyFilter(
        window,
        [](QWidget*, QKeyEvent* e) {
            if (e->type() != QEvent::KeyPress) return false;
            int key = e->key();
            if (ProcessKeyDown(QApplication::focusWidget(), key, e->modifiers())) return true;
            // The key is read again because ProcessKeyDown may have set it to 0.
            key = e->key();
            return EnterAsTab(key);
        },
        window);
}

// ------------------------------------------------------------------ TBVControlEditor

namespace {
// Depth-first over the widget tree, parent before children; unnamed widgets are not visited, but
// their children are.
void walkControls(QWidget* w, const std::function<bool(QWidget*)>& visit)
{
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c) continue;
        if (!c->objectName().trimmed().isEmpty() && visit(c)) return;
        walkControls(c, visit);
    }
}
}

// Opens the property editor for the widgets of window.
void TBVControlEditor::EditControlForm(QWidget* window)
{
    guardedNoDepth([&] {
        Control = window;
        CreateFormEditor();
    });
}

// Modal editor: a combo lists the window's named widgets and the grid shows the chosen one's
// properties.
void TBVControlEditor::CreateFormEditor()
{
    guardedNoDepth([&] {
        TBVForm form;
        form.DialogName = QStringLiteral("TBVControlEditor");
        form.FormStart(QStringLiteral("Editor de Propriedades"), 500, true, true, true);
        // The only button is OK, bound to Esc, so Esc closes the editor as confirmed.
        form.FormButtons({fbOk}, {VK_ESCAPE}, true);
        auto* combo = qobject_cast<QComboBox*>(form.FormAddControl(QStringLiteral("cbcontrol"), QStringLiteral("Controle"), 0,
                                                                   QString(), QStringLiteral("TComboBox")));
        if (combo) {
            // GetControlList joins names with CRLF; splitting on it restores the list and drops
            // empty entries.
            combo->addItems(GetControlList().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
            combo->setCurrentIndex(-1);
            // Choosing a name fills the grid through ComboChange.
            QObject::connect(combo, &QComboBox::currentTextChanged, combo, [this](const QString& t) { ComboChange(t); });
        }
        // The grid gets a 400-high row instead of its default.
        PropertyGrid = qobject_cast<TTIPropertyGrid*>(form.FormAddControl(QStringLiteral("grcontrol"), QStringLiteral("Controle"), 0,
                                                                          QString(), QStringLiteral("TTIPropertyGrid")));
        if (PropertyGrid) PropertyGrid->parentWidget()->resize(PropertyGrid->parentWidget()->width(), 400);
        form.FormShowModal();
        form.FormFinish();
        // Cleared because the grid was deleted with the form; ComboChange does nothing while it is
        // null.
        PropertyGrid = nullptr;
    });
}

// Names of all named widgets under Control in walk order, CRLF-separated; empty when Control is
// null.
QString TBVControlEditor::GetControlList() const
{
    return guardedNoDepth(QString(), [&] {
        QStringList names;
        if (Control) walkControls(Control, [&](QWidget* c) { names << c->objectName(); return false; });
        return names.join(QStringLiteral("\r\n"));
    });
}

// A widget under Control with exactly this object name, or null.
QWidget* TBVControlEditor::FindControl(const QString& name) const
{
    return guardedNoDepth(static_cast<QWidget*>(nullptr), [&] {
        QWidget* found = nullptr;
        if (Control) walkControls(Control, [&](QWidget* c) {
            if (c->objectName() != name) return false;
            found = c;
            return true;
        });
        return found;
    });
}

// An empty text (selection cleared) or a name with no widget leaves the grid as it is.
void TBVControlEditor::ComboChange(const QString& text)
{
    guardedNoDepth([&] {
        if (!PropertyGrid || text.isEmpty()) return;
        if (QWidget* c = FindControl(text)) PropertyGrid->SetTIObject(c);
    });
}

// ------------------------------------------------------------------ frames and positions

void MakeFrame(bool keepThemeColor, QWidget* outerPanel, QWidget* innerPanel, QWidget* titleBar, QLabel* titleLabel,
               TBVThemeColor themeColor, bool themeButtons)
{
    // Paints a themed frame with a throwaway theme object loaded from the theme file and forced
    // on; each panel argument may be null and is then skipped.
    guardedNoDepth([&] {
        TBVApplyThemeObject theme;
        theme.LoadThemeFromFile();
        theme.ForceTheme = true;
        theme.ThemeBackgroundPanel = tbLinear2;
        if (!keepThemeColor) theme.ThemeColor = themeColor;
        // keepThemeColor keeps the colour loaded from file; otherwise themeColor replaces it
        // before the derived colours are computed.
        theme.SetThemeColor(theme.ThemeColor, theme.ThemeColorStyle);
        // Fills the widget's window colour through its palette; autoFillBackground makes Qt paint
        // it.
        const auto paint = [](QWidget* w, const QColor& c) {
            w->setAutoFillBackground(true);
            QPalette p = w->palette();
            p.setColor(QPalette::Window, c);
            w->setPalette(p);
        };
        if (titleBar) {
            sys_settag(titleBar, 65536);
            titleBar->setFixedHeight(30);
            theme.SetThemeToControl(titleBar);
            paint(titleBar, theme.Tone1Color);
        }
        if (titleLabel) {
            sys_settag(titleLabel, 32768);
            theme.SetThemeToControl(titleLabel);
            QFont f = titleLabel->font();
            f.setBold(true);
            titleLabel->setFont(f);
            titleLabel->setContentsMargins(4, 4, 4, 4);
        }
        if (outerPanel) {
            sys_settag(outerPanel, 65536);
            paint(outerPanel, theme.ClickedStartColor);
        }
        if (innerPanel) {
            sys_settag(innerPanel, 65536);
            paint(innerPanel, theme.NormalEndColor);
            innerPanel->setContentsMargins(1, 0, 1, 1);
            // Only direct button children of the inner panel are themed, and only when asked.
            if (themeButtons)
                for (QObject* o : innerPanel->children())
                    if (auto* b = qobject_cast<QAbstractButton*>(o)) {
                        sys_settag(b, 131072);
                        theme.SetThemeToControl(b);
                    }
        }
    });
}

// Looks only at direct children, in creation order, skipping labels; the first enabled, focusable
// child visible within the window gets focus.
void SetFocusFirstControl(QWidget* container)
{
    guardedNoDepth([&] {
        if (!container) return;
        for (QObject* o : container->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || qobject_cast<QLabel*>(w)) continue;
            if (w->focusPolicy() != Qt::NoFocus && w->isEnabled() && w->isVisibleTo(container->window())) {
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    });
}

// Sums x offsets from the control up to its window, e.g. a control at 10 in a panel at 20 gives
// 30; onScreen adds the window's own x (130 for a window at 100).
int GetControlLeftPos(QWidget* control, bool onScreen)
{
    return guardedNoDepth(0, [&] {
        int x = 0;
        for (QWidget* w = control; w; w = w->parentWidget()) {
            if (w->isWindow()) {
                if (onScreen) x += w->x();
                break;
            }
            x += w->x();
        }
        return x;
    });
}

// As GetControlLeftPos, for y offsets.
int GetControlTopPos(QWidget* control, bool onScreen)
{
    return guardedNoDepth(0, [&] {
        int y = 0;
        for (QWidget* w = control; w; w = w->parentWidget()) {
            if (w->isWindow()) {
                if (onScreen) y += w->y();
                break;
            }
            y += w->y();
        }
        return y;
    });
}

// Deletes the widget children of container, newest first; non-widget children stay.
void DestroyChildControls(QWidget* container)
{
    guardedNoDepth([&] {
        if (!container) return;
        // The list is copied before deleting, since each delete removes a child from container's
        // own list.
        const QObjectList children = container->children();
        for (int i = children.size() - 1; i >= 0; --i)
            if (auto* w = qobject_cast<QWidget*>(children[i])) delete w;
    });
}
