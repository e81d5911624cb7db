/*
 * Message boxes, file choosers and one-value input dialogs. Message and file calls build a
 * TDialogRequest and hand it to DialogAsk, so a scripted provider can answer them.
 * TBVGuiDialogProvider::Ask turns a request back into kind, buttons and keys and draws the themed
 * window through ShowDialogWindow. File choosers go through the provider only when it is scripted
 * or the call is off the GUI thread, and otherwise open a QFileDialog. Input dialogs build a
 * TBVForm through the InputForm frame, add controls by name (ctinput, ctpercent/ctvalue,
 * ctinputstart/ctinputend), run it modally and read the result back by the same name, returning
 * false on cancel.
 */
#include "libDialogs.h"
#include "libTheme.h"

#include "libControls.h"
#include "libDB.h"
#include "libDBControls.h"
#include "libForms.h"
#include "libIcons.h"
#include "libInterface.h"
#include "libReportPage.h"
#include "libsounds.h"
#include "libsystem.h"
#include "libtrace.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QThread>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// Keys of the OK, Yes and No buttons of message windows and whether Esc closes them; they are not
// const, so a change applies to every later dialog.
int DialogKeyOk = VK_RETURN;
int DialogKeyYes = VK_RETURN;
int DialogKeyNo = VK_ESCAPE;
bool DialogEscCloses = true;

namespace {
// Callers separate lines and choices with CR LF; it is turned into "\n" before reaching Qt.
const QString kCrLf = QStringLiteral("\r\n");

QStringList splitChoices(const QString& choices)
{
    // Both CR LF and a bare LF separate choices, so "A\r\nB" gives [A, B]; an empty string gives
    // one empty item.
    QString t = choices;
    t.replace(kCrLf, QStringLiteral("\n"));
    return t.split(QLatin1Char('\n'));
}

TDialogKind requestKind(int kind, int buttons, bool withChoices)
{
    // A Yes button makes a question whether or not there are choices; only without Yes do choices
    // make an Input. A warning with Yes becomes QuestionWarn, and dkQuestion without Yes falls to
    // Info.
    if (buttons & dbYes) return kind == dkWarning ? TDialogKind::QuestionWarn : TDialogKind::Question;
    if (withChoices) return TDialogKind::Input;
    switch (kind) {
    case dkError: return TDialogKind::Error;
    case dkWarning: return TDialogKind::Warning;
    default: return TDialogKind::Info;
    }
}
}

QString DialogKindCaption(int kind)
{
    // Unknown kinds give an empty caption, an empty sound name and icon -1.
    switch (kind) {
    case dkInfo: return QStringLiteral("INFORMAÇÃO");
    case dkWarning: return QStringLiteral("AVISO");
    case dkError: return QStringLiteral("ERRO");
    case dkQuestion: return QStringLiteral("CONFIRMAÇÃO");
    default: return QString();
    }
}

QString DialogKindSound(int kind)
{
    switch (kind) {
    case dkInfo: return QStringLiteral("info.wav");
    case dkWarning: return QStringLiteral("warning.wav");
    case dkError: return QStringLiteral("error.wav");
    case dkQuestion: return QStringLiteral("question.wav");
    default: return QString();
    }
}

int DialogKindIcon(int kind)
{
    switch (kind) {
    // Icon numbers passed to IconLoad.
    case dkInfo: return 0;
    case dkWarning: return 3;
    case dkError: return 2;
    case dkQuestion: return 1;
    default: return -1;
    }
}

// ------------------------------------------------------------------ message windows

bool ShowDialogWindow(const QString& message, int kind, int buttons, const QString& choices,
                      const QString& preselected, QString& chosen, int okKey)
{
    return guardedNoDepth(false, [&] {
        TBVApplyThemeObject theme;
        theme.LoadThemeFromFile();
        // The colour follows the kind; unknown kinds keep the loaded theme colour, while the
        // style, font and forcing are set for every kind.
        switch (kind) {
        case dkInfo: theme.ThemeColor = tcAzulTurquesa; break;
        case dkWarning: theme.ThemeColor = tcAmareloQueimado; break;
        case dkError: theme.ThemeColor = tcBordo; break;
        case dkQuestion: theme.ThemeColor = tcVerdeFloresta; break;
        default: break;
        }
        theme.ThemeColorStyle = tcsGelo;
        theme.ThemeFont = trSombraBrancaMedia;
        theme.ForceTheme = true;

        TBVForm form;
        form.Theme = &theme;
        form.DialogName = QStringLiteral("ShowDialog");
        form.FormStart(DialogKindCaption(kind), 600, true, DialogEscCloses, true);
        QList<TBVFormButtonType> types;
        QList<int> keys;
        // Buttons are added in OK, Yes, No order, each with its key; OK takes okKey, which lets
        // DialogErrorEsc put it on Esc.
        if (buttons & dbOk) { types << fbOk; keys << okKey; }
        if (buttons & dbYes) { types << fbYes; keys << DialogKeyYes; }
        if (buttons & dbNo) { types << fbNo; keys << DialogKeyNo; }
        form.FormButtons(types, keys, false);

        // The kind's icon at the left of the message.
        auto* row = new QWidget(form.Body);
        row->setObjectName(QStringLiteral("pnMessage"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(5, 5, 5, 5);
        auto* icon = new TImage(row);
        icon->setObjectName(QStringLiteral("imIcon"));
        icon->setFixedSize(56, 56);
        IconLoad(icon, DialogKindIcon(kind));
        line->addWidget(icon, 0, Qt::AlignVCenter);
        // The message's CR LF become "\n" for the label.
        auto* label = new QLabel(QString(message).replace(kCrLf, QStringLiteral("\n")), row);
        label->setObjectName(QStringLiteral("lbMessage"));
        sys_settag(label, 4096);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        line->addWidget(label, 1);
        line->addSpacing(56);
        theme.SetThemeToControl(label);
        // The row is 596 pixels wide; the label's height is measured at 596 - 2*66 = 464 pixels,
        // plus 20, and never below 100.
        const int w = 600 - 4;
        const int h = qMax(100, label->heightForWidth(w - 2 * 66) + 20);
        row->setGeometry(2, 1, w, h);
        form.LastPanel = row;

        if (!choices.isEmpty()) {
            // With choices, a combo named ctinput lists them and preselects preselected, or
            // nothing when it is not among them.
            if (auto* combo = qobject_cast<QComboBox*>(form.FormAddControl(QStringLiteral("ctinput"),
                    QStringLiteral("Selecione o formato:"), 0, QString(), QStringLiteral("TComboBox")))) {
                combo->addItems(splitChoices(choices));
                combo->setCurrentIndex(combo->findText(preselected));
            }
        }
        snd_play(DialogKindSound(kind));
        form.FormShowModal();
        const int mr = form.ModalResult();
        // Only OK or Yes counts as true, and the choice is read only then, so chosen is left
        // unchanged on cancel.
        const bool result = mr == mrOk || mr == mrYes;
        if (result && !choices.isEmpty()) chosen = form.GetValueStr(QStringLiteral("ctinput"));
        form.FormFinish();
        return result;
    });
}

bool ShowDialog(const QString& message, int kind, int buttons, const QString& choices, const QString& preselected,
                QString& chosen)
{
    return guardedNoDepth(false, [&] {
        TDialogRequest r;
        // kind and buttons also go into values so the GUI provider rebuilds exactly this window;
        // defaultAnswer is invalid for an input and false otherwise.
        r.kind = requestKind(kind, buttons, !choices.isEmpty());
        r.text = message;
        r.name = QStringLiteral("ShowDialog");
        r.caption = DialogKindCaption(kind);
        r.sound = DialogKindSound(kind);
        r.values.insert(QStringLiteral("kind"), kind);
        r.values.insert(QStringLiteral("buttons"), buttons);
        if (!choices.isEmpty()) {
            r.values.insert(QStringLiteral("choices"), choices);
            r.values.insert(QStringLiteral("ctinput"), preselected);
        }
        r.defaultAnswer = r.kind == TDialogKind::Input ? QVariant() : QVariant(false);
        const QVariant answer = DialogAsk(r);
        bool result = false;
        // A map (the GUI provider with choices) or a string (a scripted choice) means accepted;
        // any other answer to a question is read as bool.
        if (answer.typeId() == QMetaType::QVariantMap) {
            result = true;
            if (!choices.isEmpty()) chosen = answer.toMap().value(QStringLiteral("ctinput")).toString();
        } else if (answer.typeId() == QMetaType::QString) {
            result = true;
            if (!choices.isEmpty()) chosen = answer.toString();
        } else if (r.kind == TDialogKind::Error || r.kind == TDialogKind::Warning || r.kind == TDialogKind::Info) {
            result = !answer.isValid() || answer.toBool();   // a message is answered by closing it
        } else {
            result = answer.toBool();
        }
        return result;
    });
}

QVariant TBVGuiDialogProvider::Ask(const TDialogRequest& request)
{
    // Defaults for a plain message; an Input keeps them until values override them.
    int kind = dkInfo, buttons = dbOk;
    switch (request.kind) {
    case TDialogKind::Error: kind = dkError; break;
    case TDialogKind::Warning: kind = dkWarning; break;
    case TDialogKind::Info: kind = dkInfo; break;
    case TDialogKind::Question: kind = dkQuestion; buttons = dbYes | dbNo; break;
    case TDialogKind::QuestionWarn: kind = dkWarning; buttons = dbYes | dbNo; break;
    case TDialogKind::Input:
        // Inputs other than ShowDialog's choice window are not drawn here and get their default
        // answer.
        if (request.name != QLatin1String("ShowDialog")) return request.defaultAnswer;
        break;
    }
    // kind, buttons and okkey from values override those derived from the request kind, so
    // ShowDialog's mapping comes back exactly.
    kind = request.values.value(QStringLiteral("kind"), kind).toInt();
    buttons = request.values.value(QStringLiteral("buttons"), buttons).toInt();
    const QString choices = request.values.value(QStringLiteral("choices")).toString();
    const QString pre = request.values.value(QStringLiteral("ctinput")).toString();
    const int okKey = request.values.value(QStringLiteral("okkey"), DialogKeyOk).toInt();
    QString chosen;
    const bool r = ShowDialogWindow(request.text, kind, buttons, choices, pre, chosen, okKey);
    // With choices, acceptance returns a map holding ctinput, which ShowDialog reads as the chosen
    // text; refusal returns false.
    if (!choices.isEmpty()) return r ? QVariant(QVariantMap{{QStringLiteral("ctinput"), chosen}}) : QVariant(false);
    return r;
}

void DialogErrorEsc(const QString& message)
{
    guardedNoDepth([&] {
        TDialogRequest r;
        r.kind = TDialogKind::Error;
        r.text = message;
        r.name = QStringLiteral("DialogErrorEsc");
        r.sound = DialogKindSound(dkError);
        // okkey set to Esc puts the OK button on Esc; the message is traced after the dialog
        // returns.
        r.values.insert(QStringLiteral("okkey"), VK_ESCAPE);
        DialogAsk(r);
        TraceMessage(QStringLiteral("libdialogs"), QString(), QStringLiteral("DialogErrorEsc"),
                     QStringLiteral("MENSAGEM DE ERRO: ") + message);
    });
}

// ------------------------------------------------------------------ page formats

bool DialogPrintReport(const QString& message, const QList<TBVReportPageType>& allowed, TBVReportPageType& pageType,
                       bool asQuestion)
{
    return guardedNoDepth(false, [&] {
        using H = TBVEnumHelper<TBVReportPageType>;
        // Allowed types are listed in this fixed order; the preselection is the first allowed one
        // unless the program's default type is allowed. For allowed {rptCupom, rptMeia} the list
        // is rptMeia, rptCupom with rptMeia preselected unless the default is rptCupom; with
        // nothing allowed the preselection stays rptInteira.
        const TBVReportPageType order[] = {TBVReportPageType::rptInteira, TBVReportPageType::rptMeia,
                                           TBVReportPageType::rptPaisagem, TBVReportPageType::rptCupom};
        QStringList texts;
        TBVReportPageType pre = TBVReportPageType::rptInteira;
        bool first = true;
        for (TBVReportPageType t : order) {
            if (!allowed.contains(t)) continue;
            texts << H::EnumToTranslated(t);
            if (first) pre = t;
            first = false;
        }
        if (allowed.contains(DefaultPageType())) pre = DefaultPageType();
        QString chosen;
        bool result = false;
        // As a question the texts go to ShowDialog joined by CR LF; otherwise to DialogInputCombo,
        // which splits on ';'.
        if (asQuestion) {
            result = ShowDialog(message, dkQuestion, dbYes | dbNo, texts.join(kCrLf), H::EnumToTranslated(pre), chosen);
        } else if (message.isEmpty()) {
            result = DialogInputCombo(QStringLiteral("Opções"), QStringLiteral("Formato de página:"), H::EnumToTranslated(pre),
                                      texts.join(QLatin1Char(';')), chosen, false);
        } else {
            result = DialogInputCombo(QStringLiteral("Impressão"), message, H::EnumToTranslated(pre),
                                      texts.join(QLatin1Char(';')), chosen, false);
        }
        // The chosen translated text maps back to its enum; pageType is untouched on cancel.
        if (result) pageType = H::TranslatedToEnum(chosen);
        return result;
    });
}

bool DialogPrintReportAll(const QString& message, TBVReportPageType& pageType)
{
    return DialogPrintReport(message,
                             {TBVReportPageType::rptInteira, TBVReportPageType::rptMeia, TBVReportPageType::rptPaisagem,
                              TBVReportPageType::rptCupom},
                             pageType, false);
}

// ------------------------------------------------------------------ file choosers

namespace {
// Scripted providers answer a file chooser with the chosen path (a text); invalid cancels.
QString chooser(const QString& name, const QString& title, const QVariantMap& values,
                const std::function<QString()>& gui)
{
    auto provider = DialogProvider();
    // A scripted provider, no application object, or a call from a worker thread goes through
    // DialogAsk, since a QFileDialog needs the GUI thread; a map answer carries the path under
    // result, a string answer is the path itself.
    if (provider->Scripted() || !qApp || QThread::currentThread() != qApp->thread()) {
        TDialogRequest r;
        r.kind = TDialogKind::Input;
        r.name = name;
        r.caption = title;
        r.values = values;
        const QVariant a = DialogAsk(r);
        if (a.typeId() == QMetaType::QVariantMap) return a.toMap().value(QStringLiteral("result")).toString();
        return a.typeId() == QMetaType::QString ? a.toString() : QString();
    }
    return gui();
}
}

void DialogSave(const QString& filter, const QString& defaultExt, const QString& initialDir, const QString& fileName,
                QString& result)
{
    // result is cleared first, so a cancelled chooser leaves it empty.
    result.clear();
    guardedNoDepth([&] {
        result = chooser(QStringLiteral("DialogSave"), QStringLiteral("Salvar"),
                         {{QStringLiteral("filter"), filter}, {QStringLiteral("defaultext"), defaultExt},
                          {QStringLiteral("initialdir"), initialDir}, {QStringLiteral("filename"), fileName}},
                         [&] {
                             QFileDialog d(nullptr, QStringLiteral("Salvar"), initialDir, filter);
                             d.setAcceptMode(QFileDialog::AcceptSave);
                             // defaultExt may come with or without the dot; ".pdf" becomes "pdf"
                             // for setDefaultSuffix.
                             d.setDefaultSuffix(defaultExt.startsWith(QLatin1Char('.')) ? defaultExt.mid(1) : defaultExt);
                             if (!fileName.isEmpty()) d.selectFile(fileName);
                             return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first()
                                                                                                   : QString();
                         });
    });
}

void DialogOpen(const QString& filter, const QString& defaultExt, QString& result)
{
    result.clear();
    guardedNoDepth([&] {
        result = chooser(QStringLiteral("DialogOpen"), QStringLiteral("Abrir"),
                         {{QStringLiteral("filter"), filter}, {QStringLiteral("defaultext"), defaultExt}}, [&] {
                             QFileDialog d(nullptr, QStringLiteral("Abrir"), QString(), filter);
                             d.setAcceptMode(QFileDialog::AcceptOpen);
                             d.setFileMode(QFileDialog::ExistingFile);
                             d.setDefaultSuffix(defaultExt.startsWith(QLatin1Char('.')) ? defaultExt.mid(1) : defaultExt);
                             return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first()
                                                                                                   : QString();
                         });
    });
}

void DialogSelectDir(const QString& initialDir, QString& result)
{
    result.clear();
    guardedNoDepth([&] {
        result = chooser(QStringLiteral("DialogSelectDir"), QStringLiteral("Selecionar Diretório"),
                         {{QStringLiteral("initialdir"), initialDir}}, [&] {
                             QFileDialog d(nullptr, QStringLiteral("Selecionar Diretório"), initialDir);
                             d.setFileMode(QFileDialog::Directory);
                             d.setOption(QFileDialog::ShowDirsOnly, true);
                             return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first()
                                                                                                   : QString();
                         });
        // A chosen directory always ends with '/', so "/tmp" becomes "/tmp/"; an empty, cancelled
        // result stays empty.
        if (!result.isEmpty() && !result.endsWith(QLatin1Char('/'))) result += QLatin1Char('/');
    });
}

// ------------------------------------------------------------------ input dialogs

namespace {
// The common frame: a form with the caption, OK on the confirm key and Cancel on Esc, one control.
struct InputForm {
    TBVForm form;
    QWidget* control = nullptr;
    // The destructor calls FormFinish, so every return path of an input dialog, early ones
    // included, finishes the form.
    InputForm(const char* name, const QString& caption, int width, int confirmKey, bool focusableButtons = false)
    {
        form.DialogName = QString::fromLatin1(name);
        form.FormStart(caption, width, true, false, true);
        // OK is bound to confirmKey and Cancel to Esc; focusableButtons is passed on to
        // FormButtons.
        form.FormButtons({fbOk, fbCancel}, {confirmKey, VK_ESCAPE}, focusableButtons);
    }
    QWidget* add(const QString& name, const QString& label, int position, const QString& options, const char* cls)
    {
        control = form.FormAddControl(name, label, position, options, QString::fromLatin1(cls));
        return control;
    }
    ~InputForm() { form.FormFinish(); }
};
}

// The change handler of the percentage-or-amount dialog.
class TPercerOrValueChange : public QObject {
public:
    bool Busy = false;
    double Base = 0;
    QDoubleSpinBox* Percent = nullptr;
    QDoubleSpinBox* Value = nullptr;
    void Changed(QObject* sender)
    {
        // Busy stops the ping-pong: setting one box fires its valueChanged, which calls Changed
        // again and returns at once. Percent to value: 10% of base 250 gives 25; value to percent:
        // 25 of base 250 gives 10%. With base 0 every value shows 0%.
        if (Busy) return;
        Busy = true;
        struct Clear { bool& b; ~Clear() { b = false; } } clear{Busy};
        if (sender == Percent) Value->setValue(Percent->value() / 100.0 * Base);
        else if (sender == Value) Percent->setValue(Base != 0 ? Value->value() / Base * 100.0 : 0.0);
    }
};

bool DialogInputFloat(const QString& caption, const QString& label, double& value, double initial)
{
    // value is preset to initial, so a cancel returns it unchanged.
    value = initial;
    return guardedNoDepth(false, [&] {
        InputForm f("DialogInputFloat", caption, 450, VK_RETURN);
        // Only digits and the comma can be typed.
        f.form.AllowedChars = QStringLiteral("0123456789,");
        auto* c = qobject_cast<QDoubleSpinBox*>(f.add(QStringLiteral("ctinput"), label, 0, QString(), "TFloatSpinEdit"));
        if (!c) return false;
        c->setValue(initial);
        f.form.FirstFocus = c;
        if (!f.form.FormShowModal()) return false;
        value = f.form.GetValueFloat(QStringLiteral("ctinput"));
        return true;
    });
}

bool DialogInputPercentOrValue(const QString& caption, const QString& label, double& value, double base, double initial,
                               bool percentage)
{
    value = initial;
    return guardedNoDepth(false, [&] {
        // The label's first colon is removed and the rest trimmed to build both labels, so
        // "Discount:" gives "Discount percentual:" and "Discount em valor:".
        QString stem = label;
        const int colon = stem.indexOf(QLatin1Char(':'));
        if (colon >= 0) stem.remove(colon, 1);
        stem = stem.trimmed();
        InputForm f("DialogInputPercentOrValue", caption, 450, VK_F2);
        f.form.AllowedChars = QStringLiteral("0123456789,");
        TPercerOrValueChange handler;
        handler.Base = base;
        handler.Percent = qobject_cast<QDoubleSpinBox*>(
            f.add(QStringLiteral("ctpercent"), stem + QStringLiteral(" percentual:"), 0, QString(), "TFloatSpinEdit"));
        handler.Value = qobject_cast<QDoubleSpinBox*>(
            f.add(QStringLiteral("ctvalue"), stem + QStringLiteral(" em valor:"), 0, QString(), "TFloatSpinEdit"));
        if (!handler.Percent || !handler.Value) return false;
        for (QDoubleSpinBox* s : {handler.Percent, handler.Value})
            QObject::connect(s, &QDoubleSpinBox::valueChanged, &handler, [&handler, s] { handler.Changed(s); });
        f.form.FirstFocus = handler.Percent;
        // Only the box that percentage picks gets initial; Changed then fills the other one before
        // the dialog shows, and the result is read from the same box.
        QDoubleSpinBox* first = percentage ? handler.Percent : handler.Value;
        first->setValue(initial);
        handler.Changed(first);
        if (!f.form.FormShowModal()) return false;
        value = f.form.GetValueFloat(percentage ? QStringLiteral("ctpercent") : QStringLiteral("ctvalue"));
        return true;
    });
}

bool DialogInputInteger(const QString& caption, const QString& label, int initial, int& value)
{
    return guardedNoDepth(false, [&] {
        InputForm f("DialogInputInteger", caption, 450, VK_RETURN);
        f.form.AllowedChars = QStringLiteral("0123456789");
        auto* c = qobject_cast<QLineEdit*>(f.add(QStringLiteral("ctinput"), label, 0, QString(), "TEdit"));
        if (!c) return false;
        // A zero initial shows an empty box.
        c->setText(initial != 0 ? QString::number(initial) : QString());
        f.form.FirstFocus = c;
        if (!f.form.FormShowModal()) return false;
        const QString text = f.form.GetValueStr(QStringLiteral("ctinput")).trimmed();
        // Empty text on OK returns initial; text that toInt rejects, such as "99999999999", which
        // overflows int, raises an error naming the text.
        if (text.isEmpty()) {
            value = initial;
            return true;
        }
        bool ok = false;
        const int v = text.toInt(&ok);
        if (!ok) RaiseError(QStringLiteral("\"%1\" não é um número inteiro válido").arg(text));
        value = v;
        return true;
    });
}

namespace {
// Shared by the plain, no-select and password inputs; options such as "PASSWORD;" go to
// FormAddControl, and value is left unchanged on cancel.
bool inputString(const char* name, const QString& caption, const QString& label, const QString& initial, QString& value,
                 bool selectAll, const QString& options)
{
    InputForm f(name, caption, 450, VK_RETURN);
    f.form.SelectAll = selectAll;
    auto* c = qobject_cast<QLineEdit*>(f.add(QStringLiteral("ctinput"), label, 0, options, "TEdit"));
    if (!c) return false;
    c->setText(initial);
    f.form.FirstFocus = c;
    if (!f.form.FormShowModal()) return false;
    value = f.form.GetValueStr(QStringLiteral("ctinput"));
    return true;
}
}

bool DialogInputString(const QString& caption, const QString& label, const QString& initial, QString& value)
{
    return guardedNoDepth(false, [&] { return inputString("DialogInputString", caption, label, initial, value, true, QString()); });
}

bool DialogInputStringNoSelect(const QString& caption, const QString& label, const QString& initial, QString& value)
{
    return guardedNoDepth(false, [&] {
        return inputString("DialogInputStringNoSelect", caption, label, initial, value, false, QString());
    });
}

bool DialogInputPassword(const QString& caption, const QString& label, const QString& initial, QString& value)
{
    return guardedNoDepth(false, [&] {
        return inputString("DialogInputPassword", caption, label, initial, value, true, QStringLiteral("PASSWORD;"));
    });
}

bool DialogInputMemo(const QString& caption, const QString& label, const QString& initial, QString& value)
{
    return guardedNoDepth(false, [&] {
        InputForm f("DialogInputMemo", caption, 450, VK_F2);
        auto* c = qobject_cast<QPlainTextEdit*>(f.add(QStringLiteral("ctinput"), label, 0, QString(), "TMemo"));
        if (!c) return false;
        // The initial text's CR LF become "\n" for the memo.
        c->setPlainText(QString(initial).replace(kCrLf, QStringLiteral("\n")));
        f.form.FirstFocus = c;
        if (!f.form.FormShowModal()) return false;
        value = f.form.GetValueStr(QStringLiteral("ctinput"));
        return true;
    });
}

bool DialogInputChecklist(const QString& caption, const QString& label, const QString& items, QStringList& list)
{
    // list is cleared first, so a cancel returns it empty.
    list.clear();
    return guardedNoDepth(false, [&] {
        InputForm f("DialogInputChecklist", caption, 550, VK_F2);
        auto* c = qobject_cast<TCheckListBox*>(f.add(QStringLiteral("ctinput"), label, 0, QString(), "TCheckListBox"));
        if (!c) return false;
        // The control's parent panel is made 200 pixels high; items are split on ';' and shown in
        // two columns.
        c->parentWidget()->resize(c->parentWidget()->width(), 200);
        c->SetItems(items.split(QLatin1Char(';')));
        c->SetColumns(2);
        f.form.FirstFocus = c;
        if (!f.form.FormShowModal()) return false;
        list = c->CheckedItems();
        return true;
    });
}

bool DialogInputCombo(const QString& caption, const QString& label, const QString& initial, const QString& items,
                      QString& value, bool editable)
{
    return guardedNoDepth(false, [&] {
        InputForm f("DialogInputCombo", caption, 450, VK_RETURN);
        auto* c = qobject_cast<QComboBox*>(f.add(QStringLiteral("ctinput"), label, 0,
                                                 editable ? QStringLiteral("EDITABLE;") : QString(), "TComboBox"));
        if (!c) return false;
        c->addItems(items.split(QLatin1Char(';')));
        // An initial text not among the items selects nothing, and an editable combo is then given
        // an empty edit text.
        c->setCurrentIndex(c->findText(initial));
        if (c->currentIndex() < 0 && c->isEditable()) c->setEditText(QString());
        f.form.FirstFocus = c;
        if (!f.form.FormShowModal()) return false;
        value = f.form.GetValueStr(QStringLiteral("ctinput"));
        return true;
    });
}

bool DialogInputComboLookup(const QString& caption, const QString& label, const QString& initialKey,
                            const QString& displayItems, const QString& keyItems, QString& key)
{
    return guardedNoDepth(false, [&] {
        const QStringList display = displayItems.split(QLatin1Char(';'));
        const QStringList keys = keyItems.split(QLatin1Char(';'));
        QString pre = initialKey.trimmed();
        // initialKey may be a shown text or a key: a shown text is used as it is, and a key picks
        // the shown text at the same position. With keys "1;2", shown texts "A;B" and initialKey
        // "2", B is preselected; an unknown key preselects nothing.
        if (!pre.isEmpty() && !display.contains(pre)) {
            const int i = keys.indexOf(pre);
            pre = i >= 0 && i < display.size() ? display[i] : QString();
        }
        QString chosen;
        const bool ok = DialogInputCombo(caption, label, pre, displayItems, chosen, false);
        // The chosen text maps back to its key; key is unchanged on cancel, on an empty choice or
        // when the text has no key at its position.
        if (ok && !chosen.isEmpty()) {
            const int i = display.indexOf(chosen);
            if (i >= 0 && i < keys.size()) key = keys[i];
        }
        return ok;
    });
}

bool DialogInputDBLookup(const QString& caption, const QString& label, const QString& sql, const QString& keyField,
                         const QString& listField, TBVDBManager* database, const QVariant& initialKey, QVariant& key)
{
    // key is preset to initialKey, so a cancel returns it unchanged; on OK it becomes the stored
    // key, invalid when nothing was picked.
    key = initialKey;
    return guardedNoDepth(false, [&] {
        // A missing database raises an error; a query that cannot be created returns false.
        if (!database) RaiseError(QStringLiteral("Banco de dados não informado!"));
        std::unique_ptr<TBVDataset> query = database->CreateQuery(sql);
        if (!query) return false;
        query->Open();
        TBVDataSource listSource(query.get());
        TBVMemoryDataset store;
        // TDBLookupComboBox writes into a column, so the key is held in a one-row memory dataset
        // whose FLD_KEY column copies the key field's type and size.
        store.Start();
        const TBVField& source = query->FieldByName(keyField);
        store.AddField(QStringLiteral("FLD_KEY"), source.DataType(), source.Size());
        store.Open();
        store.Dataset->Append();
        // Declared before the form, so the form is finished first and the memory dataset after it,
        // on every return path.
        struct Finish { TBVMemoryDataset& m; ~Finish() { m.Finish(); } } finish{store};
        InputForm f("DialogInputDBLookup", caption, 450, VK_RETURN);
        auto* c = qobject_cast<TDBLookupComboBox*>(f.add(QStringLiteral("ctinput"), label, 0, QString(), "TDBLookupComboBox"));
        if (!c) return false;
        // Index 1 shows the second list field, or the last one when there is only one.
        c->SetListSource(&listSource, keyField, listField, 1);
        c->SetDataSource(store.DataSource.get());
        c->SetDataField(QStringLiteral("FLD_KEY"));
        if (initialKey.isValid() && !initialKey.isNull()) c->SetKeyValue(initialKey);
        f.form.FirstFocus = c;
        if (!f.form.FormShowModal()) return false;
        key = c->KeyValue();
        return true;
    });
}

bool DialogInputDate(const QString& caption, const QString& label, TDateTime& date, TDateTime initial)
{
    return guardedNoDepth(false, [&] {
        InputForm f("DialogInputDate", caption, 450, VK_RETURN);
        auto* c = qobject_cast<TDateTimePicker*>(f.add(QStringLiteral("ctinput"), label, 0, QStringLiteral("DATE;"), "TDateTimePicker"));
        if (!c) return false;
        // A zero initial leaves the picker as it starts; date is written only on OK.
        if (initial != 0) c->SetValue(initial);
        f.form.FirstFocus = c;
        if (!f.form.FormShowModal()) return false;
        date = f.form.GetValueDT(QStringLiteral("ctinput"));
        return true;
    });
}

bool DialogInputDateInterval(const QString& caption, TDateTime& start, TDateTime& end)
{
    return guardedNoDepth(false, [&] {
        // F2 confirms and the buttons can take the focus; positions 1 and 2 place the two pickers,
        // and start and end are written only on OK.
        InputForm f("DialogInputDateInterval", caption, 450, VK_F2, true);
        if (!f.add(QStringLiteral("ctinputstart"), QStringLiteral("Início:"), 1, QStringLiteral("DATE;"), "TDateTimePicker"))
            return false;
        if (!f.add(QStringLiteral("ctinputend"), QStringLiteral("Final:"), 2, QStringLiteral("DATE;"), "TDateTimePicker"))
            return false;
        if (!f.form.FormShowModal()) return false;
        start = f.form.GetValueDT(QStringLiteral("ctinputstart"));
        end = f.form.GetValueDT(QStringLiteral("ctinputend"));
        return true;
    });
}

bool DialogInputTime(const QString& caption, const QString& label, TDateTime& time, TDateTime initial)
{
    return guardedNoDepth(false, [&] {
        InputForm f("DialogInputTime", caption, 450, VK_RETURN);
        auto* c = qobject_cast<TDateTimePicker*>(f.add(QStringLiteral("ctinput"), label, 0, QStringLiteral("TIME;"), "TDateTimePicker"));
        if (!c) return false;
        // A zero initial leaves the picker as it starts; time is written only on OK.
        if (initial != 0) c->SetValue(initial);
        f.form.FirstFocus = c;
        if (!f.form.FormShowModal()) return false;
        time = f.form.GetValueDT(QStringLiteral("ctinput"));
        return true;
    });
}

bool DialogInputBool(const QString& caption, const QString& label, bool initial, bool& value)
{
    return guardedNoDepth(false, [&] {
        InputForm f("DialogInputBool", caption, 450, VK_RETURN);
        auto* c = qobject_cast<QCheckBox*>(f.add(QStringLiteral("ctinput"), label, 0, QString(), "TCheckBox"));
        if (!c) return false;
        // value is written only on OK; a cancel leaves it as the caller had it.
        c->setChecked(initial);
        f.form.FirstFocus = c;
        if (!f.form.FormShowModal()) return false;
        value = f.form.GetValueBool(QStringLiteral("ctinput"));
        return true;
    });
}
