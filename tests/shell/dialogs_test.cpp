// Message windows, page formats, file choosers and the input dialogs.
#include "shelltest.h"

#include "libDialogs.h"
#include "libReportPage.h"
#include "libsounds.h"
#include "libtrace.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <thread>

// Fixture that restores the default page type after each test, because the print test changes it
// and it would otherwise carry into later tests.
class DialogsTest : public ShellTest {
protected:
    void TearDown() override
    {
        SetDefaultPageTypeValue(TBVReportPageType::rptInteira);
        ShellTest::TearDown();
    }
};

TEST_F(DialogsTest, QuestionWindowAnswersEnterAndEscAndIsTraced)
{
    // Uses the real window provider in place of the scripted one so WhenModal can drive actual
    // windows; tracing is enabled so message lines are recorded.
    SetDialogProvider(std::make_shared<TBVGuiDialogProvider>());
    TraceBlocked = false;
    QString caption, yes, no;
    WhenModal([&](QWidget* w) {
        caption = w->windowTitle();
        if (auto* b = w->findChild<QPushButton*>(QStringLiteral("btyes"))) yes = b->text();
        if (auto* b = w->findChild<QPushButton*>(QStringLiteral("btno"))) no = b->text();
        // Esc answers No, so DialogQuestion returns false.
        SendKey(w, Qt::Key_Escape);
    });
    EXPECT_FALSE(DialogQuestion(QStringLiteral("Deseja continuar?")));
    EXPECT_EQ(caption, QStringLiteral("Confirmação"));
    EXPECT_EQ(yes, QStringLiteral("SIM (ENTER)"));
    EXPECT_EQ(no, QStringLiteral("NÃO (ESC)"));
    WhenModal([&](QWidget* w) { SendKey(w, Qt::Key_Return); });
    EXPECT_TRUE(DialogQuestion(QStringLiteral("Deseja gravar?")));
    // Both questions are traced, whichever answer they got.
    const QString log = TraceBufferText();
    EXPECT_TRUE(log.contains(QStringLiteral("MENSAGEM DE INTERROGAÇÃO: Deseja continuar?")));
    EXPECT_TRUE(log.contains(QStringLiteral("MENSAGEM DE INTERROGAÇÃO: Deseja gravar?")));

    // A message with only OK: Esc closes it and the line is still written.
    WhenModal([&](QWidget* w) {
        caption = w->windowTitle();
        SendKey(w, Qt::Key_Escape);
    });
    DialogInfo(QStringLiteral("Pronto."));
    EXPECT_EQ(caption, QStringLiteral("Informação"));
    EXPECT_TRUE(TraceBufferText().contains(QStringLiteral("MENSAGEM DE INFORMAÇÃO: Pronto.")));
}

TEST_F(DialogsTest, ErrorEscAnswersEscOnlyWithItsOkButton)
{
    SetDialogProvider(std::make_shared<TBVGuiDialogProvider>());
    QString ok;
    bool openAfterEnter = false;
    // Return is sent first to check it does not close this window; only Esc closes it, and
    // afterwards the OK key is VK_RETURN.
    WhenModal([&](QWidget* w) {
        if (auto* b = w->findChild<QPushButton*>(QStringLiteral("btok"))) ok = b->text();
        SendKey(w, Qt::Key_Return);
        openAfterEnter = w->isVisible();
        SendKey(w, Qt::Key_Escape);
    });
    DialogErrorEsc(QStringLiteral("Falhou."));
    EXPECT_EQ(ok, QStringLiteral("OK (ESC)"));
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(DialogKeyOk, VK_RETURN);
}

TEST_F(DialogsTest, MessagesCarryTheirSoundAndChoicesTravelOnlyOnYes)
{
    // Each request to the scripted provider records its sound: error.wav for errors and
    // warning.wav for warning questions.
    DialogError(QStringLiteral("x"));
    DialogQuestionWarn(QStringLiteral("y"));
    ASSERT_EQ(dialogs_->Requests().size(), 2);
    EXPECT_EQ(dialogs_->Requests()[0].sound, QStringLiteral("error.wav"));
    EXPECT_EQ(dialogs_->Requests()[1].sound, QStringLiteral("warning.wav"));

    // Choices are separated by CRLF; the default is placed into ctinput as the preset value.
    const QString choices = QStringLiteral("COMPACTAR\r\nCORRIGIR");
    QString chosen = QStringLiteral("antes");
    // A No answer leaves chosen as 'antes', even though a default was offered.
    dialogs_->Queue(false);
    EXPECT_FALSE(ShowDialog(QStringLiteral("Operação?"), dkQuestion, dbYes | dbNo, choices, QStringLiteral("COMPACTAR"), chosen));
    EXPECT_EQ(chosen, QStringLiteral("antes"));
    EXPECT_EQ(dialogs_->Requests().last().values.value(QStringLiteral("ctinput")).toString(), QStringLiteral("COMPACTAR"));
    // Yes with a value copies that value into chosen.
    dialogs_->Queue(QVariantMap{{QStringLiteral("ctinput"), QStringLiteral("CORRIGIR")}});
    EXPECT_TRUE(ShowDialog(QStringLiteral("Operação?"), dkQuestion, dbYes | dbNo, choices, QStringLiteral("COMPACTAR"), chosen));
    EXPECT_EQ(chosen, QStringLiteral("CORRIGIR"));
}

TEST_F(DialogsTest, ChoiceWindowPreselectsAndReturnsTheChosenText)
{
    SetDialogProvider(std::make_shared<TBVGuiDialogProvider>());
    QString shown;
    // The combo opens on the default, COMPACTAR; index 1 selects CORRIGIR.
    WhenModal([&](QWidget* w) {
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("ctinput"));
        if (!combo) return;
        shown = combo->currentText();
        combo->setCurrentIndex(1);
        SendKey(w, Qt::Key_Return);
    });
    QString chosen;
    EXPECT_TRUE(ShowDialog(QStringLiteral("Operação?"), dkQuestion, dbYes | dbNo, QStringLiteral("COMPACTAR\r\nCORRIGIR"),
                           QStringLiteral("COMPACTAR"), chosen));
    EXPECT_EQ(shown, QStringLiteral("COMPACTAR"));
    EXPECT_EQ(chosen, QStringLiteral("CORRIGIR"));
}

TEST_F(DialogsTest, PrintReportPreselection)
{
    TBVReportPageType page = TBVReportPageType::rptMeia;
    // Only the receipt allowed: it is preselected even though the default is a portrait page.
    dialogs_->Queue(true);
    EXPECT_TRUE(DialogPrintReport(QStringLiteral("Imprimir?"), {TBVReportPageType::rptCupom}, page, true));
    EXPECT_EQ(dialogs_->Requests().last().values.value(QStringLiteral("ctinput")).toString(), QStringLiteral("CUPOM"));
    EXPECT_EQ(dialogs_->Requests().last().values.value(QStringLiteral("choices")).toString(), QStringLiteral("CUPOM"));
    // A question confirmed with no choice made: "true" keeps the preselection through the combo's text.
    dialogs_->Queue(QVariantMap{{QStringLiteral("ctinput"), QStringLiteral("CUPOM")}});
    EXPECT_TRUE(DialogPrintReport(QStringLiteral("Imprimir?"), {TBVReportPageType::rptCupom}, page, true));
    EXPECT_EQ(page, TBVReportPageType::rptCupom);

    // Not as a question: the combo input; the workstation default preselected when allowed.
    SetDefaultPageTypeValue(TBVReportPageType::rptPaisagem);
    dialogs_->Clear();
    // The text 'MEIA FOLHA' picked in the combo maps back to rptMeia, while the request had
    // PAISAGEM preselected.
    dialogs_->Queue(QVariantMap{{QStringLiteral("ctinput"), QStringLiteral("MEIA FOLHA")}});
    EXPECT_TRUE(DialogPrintReportAll(QString(), page));
    const TDialogRequest r = dialogs_->Requests().last();
    EXPECT_EQ(r.caption, QStringLiteral("Opções"));
    EXPECT_EQ(r.text, QStringLiteral("Formato de página:"));
    EXPECT_EQ(r.values.value(QStringLiteral("ctinput")).toString(), QStringLiteral("PAISAGEM"));
    EXPECT_EQ(page, TBVReportPageType::rptMeia);
    // Cancelled: the page type is left as it was.
    EXPECT_FALSE(DialogPrintReportAll(QStringLiteral("Formato"), page));
    EXPECT_EQ(dialogs_->Requests().last().caption, QStringLiteral("Impressão"));
    EXPECT_EQ(page, TBVReportPageType::rptMeia);
}

TEST_F(DialogsTest, FileChoosers)
{
    QString result = QStringLiteral("x");
    // A trailing slash is added when the chosen folder lacks one and is not doubled when present.
    dialogs_->Queue(QStringLiteral("/tmp/pasta"));
    DialogSelectDir(QStringLiteral("/tmp"), result);
    EXPECT_EQ(result, QStringLiteral("/tmp/pasta/"));
    dialogs_->Queue(QStringLiteral("/tmp/pasta/"));
    DialogSelectDir(QStringLiteral("/tmp"), result);
    EXPECT_EQ(result, QStringLiteral("/tmp/pasta/"));
    // A cancelled chooser empties result rather than keeping the previous folder.
    DialogSelectDir(QStringLiteral("/tmp"), result);   // cancelled
    EXPECT_EQ(result, QString());
    dialogs_->Queue(QStringLiteral("/tmp/a.csv"));
    DialogSave(QStringLiteral("CSV (*.csv)"), QStringLiteral("csv"), QStringLiteral("/tmp"), QStringLiteral("a.csv"), result);
    EXPECT_EQ(result, QStringLiteral("/tmp/a.csv"));
    EXPECT_EQ(dialogs_->Requests().last().caption, QStringLiteral("Salvar"));
}

TEST_F(DialogsTest, PercentOrValueKeepsTheTwoFiguresTogether)
{
    useRealForms();
    double pctShown = -1, valueAfterTyping = -1;
    WhenModal([&](QWidget* w) {
        auto* pct = w->findChild<QDoubleSpinBox*>(QStringLiteral("ctpercent"));
        auto* val = w->findChild<QDoubleSpinBox*>(QStringLiteral("ctvalue"));
        if (!pct || !val) return;
        pctShown = pct->value();
        pct->setFocus();
        pct->selectAll();
        TypeText(w, QStringLiteral("10"));
        valueAfterTyping = val->value();
        SendKey(w, Qt::Key_F2);
    });
    double value = 0;
    // Base 200 with value 50 opens at 25 % (50 / 200 × 100); typing 10 % recomputes the value as
    // 200 × 10 / 100 = 20, and F2 confirms it.
    EXPECT_TRUE(DialogInputPercentOrValue(QStringLiteral("Desconto"), QStringLiteral("Desconto:"), value, 200, 50, false));
    EXPECT_DOUBLE_EQ(pctShown, 25);
    EXPECT_DOUBLE_EQ(valueAfterTyping, 20);
    EXPECT_DOUBLE_EQ(value, 20);

    // With base 0 the percentage is always 0.
    SetDialogProvider(dialogs_);
    dialogs_->Queue(QVariantMap{{QStringLiteral("ctvalue"), 30.0}});
    EXPECT_TRUE(DialogInputPercentOrValue(QStringLiteral("D"), QStringLiteral("Desconto:"), value, 0, 0, true));
    EXPECT_DOUBLE_EQ(value, 0);
    const TDialogRequest r = dialogs_->Requests().last();
    EXPECT_EQ(r.name, QStringLiteral("DialogInputPercentOrValue"));
    EXPECT_EQ(r.text, QStringLiteral("Desconto percentual:"));
}

TEST_F(DialogsTest, ScriptedInputDialogs)
{
    // Combo lookup: the initial key preselects its display text; the chosen text gives its key.
    QString key = QStringLiteral("2");
    dialogs_->Queue(QVariantMap{{QStringLiteral("ctinput"), QStringLiteral("Dinheiro")}});
    // Display texts and keys pair up by position: key '2' preselects 'Cartão', and choosing
    // 'Dinheiro' answers key '1'.
    EXPECT_TRUE(DialogInputComboLookup(QStringLiteral("Forma"), QStringLiteral("Forma:"), QStringLiteral("2"),
                                       QStringLiteral("Dinheiro;Cartão"), QStringLiteral("1;2"), key));
    EXPECT_EQ(dialogs_->Requests().last().values.value(QStringLiteral("ctinput")).toString(), QStringLiteral("Cartão"));
    EXPECT_EQ(key, QStringLiteral("1"));

    // Integer: 0 shows an empty edit; confirmed empty it keeps the initial value.
    int i = 5;
    // An initial 0 shows an empty edit; confirming it unchanged sets i to 0, replacing the 5.
    dialogs_->Queue(true);
    EXPECT_TRUE(DialogInputInteger(QStringLiteral("N"), QStringLiteral("N:"), 0, i));
    EXPECT_EQ(dialogs_->Requests().last().values.value(QStringLiteral("ctinput")).toString(), QString());
    EXPECT_EQ(i, 0);
    // '12a' is not an integer, so the call fails and i keeps its 0 instead of taking the initial
    // 3.
    dialogs_->Queue(QVariantMap{{QStringLiteral("ctinput"), QStringLiteral("12a")}});   // pasted text
    EXPECT_FALSE(DialogInputInteger(QStringLiteral("N"), QStringLiteral("N:"), 3, i));
    EXPECT_EQ(i, 0);

    // Check list: cancelled leaves the list empty; confirmed gives the ticked items in list order.
    QStringList list{QStringLiteral("velho")};
    // A cancelled check list is emptied, unlike the string inputs, which keep their value.
    EXPECT_FALSE(DialogInputChecklist(QStringLiteral("C"), QStringLiteral("C:"), QStringLiteral("a;b;c"), list));
    EXPECT_TRUE(list.isEmpty());
    // Queued ticks c and a come back in the order of 'a;b;c'.
    dialogs_->Queue(QVariantMap{{QStringLiteral("ctinput"), QStringList{QStringLiteral("c"), QStringLiteral("a")}}});
    EXPECT_TRUE(DialogInputChecklist(QStringLiteral("C"), QStringLiteral("C:"), QStringLiteral("a;b;c"), list));
    EXPECT_EQ(list, (QStringList{QStringLiteral("a"), QStringLiteral("c")}));

    // Period with only the start: end 0.
    TDateTime start = -1, end = -1;
    dialogs_->Queue(QVariantMap{{QStringLiteral("ctinputstart"), QDate(2024, 3, 1)}});
    EXPECT_TRUE(DialogInputDateInterval(QStringLiteral("Período"), start, end));
    EXPECT_EQ(start, DateFromQ(QDate(2024, 3, 1)));
    EXPECT_EQ(end, 0);

    // Date, time, text, memo, yes/no.
    TDateTime d = 0, t = 0;
    // A bare confirmation keeps the default date, the leap day 2024-02-29.
    dialogs_->Queue(true);
    EXPECT_TRUE(DialogInputDate(QStringLiteral("D"), QStringLiteral("D:"), d, DateFromQ(QDate(2024, 2, 29))));
    EXPECT_EQ(d, DateFromQ(QDate(2024, 2, 29)));
    dialogs_->Queue(QVariantMap{{QStringLiteral("ctinput"), QTime(8, 30)}});
    EXPECT_TRUE(DialogInputTime(QStringLiteral("T"), QStringLiteral("T:"), t, 0));
    EXPECT_DOUBLE_EQ(t, TimeFromQ(QTime(8, 30)));
    QString s;
    dialogs_->Queue(QVariantMap{{QStringLiteral("ctinput"), QStringLiteral("Ação")}});
    EXPECT_TRUE(DialogInputString(QStringLiteral("S"), QStringLiteral("S:"), QStringLiteral("x"), s));
    EXPECT_EQ(s, QStringLiteral("Ação"));
    // A cancelled password leaves s as it was.
    EXPECT_FALSE(DialogInputPassword(QStringLiteral("S"), QStringLiteral("S:"), QString(), s));   // cancelled
    EXPECT_EQ(s, QStringLiteral("Ação"));
    bool b = false;
    dialogs_->Queue(true);
    EXPECT_TRUE(DialogInputBool(QStringLiteral("B"), QStringLiteral("Ativo"), true, b));
    EXPECT_TRUE(b);
}

TEST_F(DialogsTest, InputFromAnotherThreadIsCancelledWithoutAWindow)
{
    // The queued answer is not used by the input called from the worker thread: that call returns
    // false without opening a window and leaves v alone, and the question takes the answer
    // instead.
    dialogs_->Queue(QVariantMap{{QStringLiteral("ctinput"), QStringLiteral("x")}});
    bool answered = true, asked = false;
    QString v = QStringLiteral("antes");
    std::thread t([&] {
        answered = DialogInputString(QStringLiteral("S"), QStringLiteral("S:"), QString(), v);
        asked = DialogQuestion(QStringLiteral("Continuar?"));   // messages still reach the scripted provider
    });
    t.join();
    EXPECT_FALSE(answered);
    EXPECT_EQ(v, QStringLiteral("antes"));
    EXPECT_TRUE(asked);   // the queued answer went to the question
}

TEST_F(DialogsTest, FloatInputRefusesMinusAndPoint)
{
    useRealForms();
    WhenModal([&](QWidget* w) {
        if (auto* e = w->findChild<QDoubleSpinBox*>(QStringLiteral("ctinput"))) e->selectAll();
        // The minus sign and the point are refused and the comma is the decimal separator, so
        // '-1.5,25' becomes 15,25, which is 15.25.
        TypeText(w, QStringLiteral("-1.5,25"));
        SendKey(w, Qt::Key_Return);
    });
    double v = 0;
    EXPECT_TRUE(DialogInputFloat(QStringLiteral("Valor"), QStringLiteral("Valor:"), v, 0));
    EXPECT_DOUBLE_EQ(v, 15.25);
}

TEST_F(DialogsTest, MemoConfirmsWithF2AndEnterMakesANewLine)
{
    useRealForms();
    WhenModal([&](QWidget* w) {
        TypeText(w, QStringLiteral("a"));
        // Return, sent with the text '\r', starts a new line in the memo; only F2 confirms, and
        // the result joins the lines with '\n'.
        SendKey(w, Qt::Key_Return, QStringLiteral("\r"));
        TypeText(w, QStringLiteral("é"));
        SendKey(w, Qt::Key_F2);
    });
    QString v;
    EXPECT_TRUE(DialogInputMemo(QStringLiteral("Obs"), QStringLiteral("Obs:"), QString(), v));
    EXPECT_EQ(v, QStringLiteral("a\né"));
}

TEST_F(DialogsTest, SoundsAreSilentWithoutFileOrDevice)
{
    // A sound file that does not exist is not recorded as played.
    snd_play(QStringLiteral("nada.wav"));
    EXPECT_EQ(SoundLastPlayed(), QString());
    // A short valid WAV: played in the background (or silently without an audio device).
    QByteArray wav;
    // Little-endian writers for the WAV header fields.
    const auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) wav.append(char((v >> (8 * i)) & 0xff)); };
    const auto u16 = [&](quint16 v) { wav.append(char(v & 0xff)); wav.append(char(v >> 8)); };
    // 800 silent 16-bit mono samples at 8000 Hz: byte rate 16000, block align 2, 1600 data bytes
    // and a RIFF size of 36 + 1600, which is 0.1 s of sound.
    const int samples = 800;
    wav.append("RIFF");
    u32(36 + samples * 2);
    wav.append("WAVEfmt ");
    u32(16); u16(1); u16(1); u32(8000); u32(16000); u16(2); u16(16);
    wav.append("data");
    u32(samples * 2);
    wav.append(QByteArray(samples * 2, '\0'));
    writeFile(QStringLiteral("Sons/info.wav"), wav);
    snd_play(QStringLiteral("info.wav"));
    snd_play(QStringLiteral("info.wav"));   // a new sound replaces the one playing
    EXPECT_EQ(SoundLastPlayed(), QStringLiteral("info.wav"));
    QElapsedTimer clock;
    clock.start();
    while (SoundLoading() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
