/*
 * Shows the records of an open dataset as a bar chart in a maximised modal window, with a print
 * button and key shortcuts. CreateBarChart drives everything: it builds the window, reads the
 * dataset twice (once for the labels of the bottom axis, once for the bar values, in the same
 * record order so label i sits under value i), joins them into one series, shows the window
 * modally and then frees all of it. The member pointers are valid only during that call;
 * DestroySources and DestroyForm reset them. Escape and F2 reach the window through the event
 * filter and act as clicks on the two buttons.
 */
#include "libChart.h"

#include "libDBDataset.h"
#include "libIcons.h"
#include "libPrintJobSeam.h"
#include "libText.h"
#include "libsystem.h"
#include "libtrace.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

namespace {
constexpr const char* kUnit = "libchart";

// Tag flags read by the theme engine.
constexpr int kTagFont20 = 0x800;
constexpr int kTagFont12 = 0x2000;
constexpr int kTagSkipTree = 0x20000;
constexpr int kTagBold = 0x200000;

// The bar colour until the theme's palette is available to the core.
const QColor kBarColour(0x2E, 0x86, 0xC1);

// Raises an error unless the source, its dataset and an active dataset all exist; otherwise it
// returns the dataset itself.
TBVDataset& openDataset(TBVDataSource* source)
{
    if (!source || !source->DataSet || !source->DataSet->Active())
        RaiseError(QStringLiteral("O conjunto de dados do gráfico não está aberto."));
    return *source->DataSet;
}
}   // namespace

QRect TBVChart::PrintRect(int w, int h)
{
    // Each margin is a tenth of its side by integer division; for a 1000 by 700 page the corners
    // are (100,70) and (899,629), a frame 800 by 560.
    const int left = w / 10, right = w - w / 10, top = h / 10, bottom = h - h / 10;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));   // QRect's right/bottom are inclusive
}

void TBVChart::CreateForm(const QString& title)
{
    guardedNoDepthUnit(kUnit, [&] {
        // The dialog is not deleted on close, since DestroyForm deletes it after exec returns;
        // deleting it on close would leave form_ pointing at freed memory.
        auto* form = new QDialog(QApplication::activeWindow(), Qt::Window);
        form_ = form;
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->setObjectName(QStringLiteral("frChart"));
        form->setWindowTitle(TextCapitalize(title));
        sys_limittomaximize(form);
        // The filter lets Escape and F2 on the window run the button actions instead of the
        // dialog's own key handling.
        form->installEventFilter(this);
        auto* layout = new QVBoxLayout(form);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);

        auto* pnTitle = new QLabel(TextCapitalize(title), form);
        pnTitle->setObjectName(QStringLiteral("pnTitle"));
        pnTitle->setAlignment(Qt::AlignCenter);
        sys_settag(pnTitle, sys_tagflags({kTagFont20, kTagBold}));
        QFont f = pnTitle->font();
        f.setPointSize(20);
        f.setBold(true);
        pnTitle->setFont(f);
        layout->addWidget(pnTitle);

        auto* pnChart = new QWidget(form);
        pnChart->setObjectName(QStringLiteral("pnChart"));
        auto* chartLayout = new QVBoxLayout(pnChart);
        chartLayout->setContentsMargins(10, 10, 10, 10);
        chart_ = new QChart();
        chart_->setTitle(title);
        chart_->legend()->hide();
        view_ = new QChartView(chart_, pnChart);   // the view owns the chart
        view_->setObjectName(QStringLiteral("chart"));
        view_->setRenderHint(QPainter::Antialiasing);
        sys_settag(view_, kTagSkipTree);
        chartLayout->addWidget(view_);
        // Stretch factor 1 gives the chart panel all the height the title and the fixed 60-pixel
        // button row leave.
        layout->addWidget(pnChart, 1);

        auto* pnButtons = new QWidget(form);
        pnButtons->setObjectName(QStringLiteral("pnButtons"));
        pnButtons->setFixedHeight(60);
        auto* bl = new QHBoxLayout(pnButtons);
        bl->setContentsMargins(3, 3, 3, 3);
        bl->addStretch(1);
        btprint_ = new QPushButton(QStringLiteral("Imprimir (F2)"), pnButtons);
        btprint_->setObjectName(QStringLiteral("btprint"));
        btclose_ = new QPushButton(QStringLiteral("Fechar (ESC)"), pnButtons);
        btclose_->setObjectName(QStringLiteral("btclose"));
        for (QPushButton* b : {btprint_, btclose_}) {
            b->setFixedWidth(170);
            sys_settag(b, kTagFont12);
            // With autoDefault off, Enter does not click either button.
            b->setAutoDefault(false);
            bl->addWidget(b);
        }
        IconLoad(btprint_, 21);
        IconLoad(btclose_, 27);
        connect(btprint_, &QPushButton::clicked, this, [this] { ButtonPrintClick(); });
        connect(btclose_, &QPushButton::clicked, this, [this] { ButtonCloseClick(); });
        layout->addWidget(pnButtons);
    });
}

void TBVChart::CreateListSource(TBVDataSource* source, const QString& labelField)
{
    guardedNoDepthUnit(kUnit, [&] {
        // One category per record, in dataset order; the dataset is left past its last record.
        listSource_ = new QBarCategoryAxis();
        TBVDataset& ds = openDataset(source);
        ds.First();
        while (!ds.Eof()) {
            listSource_->append(ds.FieldByName(labelField).AsString());
            ds.Next();
        }
    });
}

void TBVChart::CreateDBSource(TBVDataSource* source, const QString& valueField, const QString& labelField)
{
    guardedNoDepthUnit(kUnit, [&] {
        // A second pass from the first record, so value i belongs to the same record as category
        // i; the set's label is the field name, unseen while the legend is hidden.
        dbSource_ = new QBarSet(labelField);
        TBVDataset& ds = openDataset(source);
        ds.First();
        while (!ds.Eof()) {
            dbSource_->append(ds.FieldByName(valueField).AsFloat());
            ds.Next();
        }
    });
}

void TBVChart::DestroySources()
{
    // Must run before DestroyForm: deleting the form deletes the chart with the set and axis it
    // owns, after which calling parent() on these pointers would touch freed objects.
    guardedNoDepthUnit(kUnit, [&] {
        // Sources handed to the chart belong to it; those never handed over are freed here.
        if (listSource_ && !listSource_->parent()) delete listSource_;
        if (dbSource_ && !dbSource_->parent()) delete dbSource_;
        listSource_ = nullptr;
        dbSource_ = nullptr;
    });
}

void TBVChart::DestroyForm()
{
    guardedNoDepthUnit(kUnit, [&] {
        if (form_) form_->removeEventFilter(this);
        delete form_;
        form_ = nullptr;
        chart_ = nullptr;
        view_ = nullptr;
        series_ = nullptr;
        btprint_ = btclose_ = nullptr;
    });
}

void TBVChart::CreateBarChart(TBVDataSource* DataSource, const QString& ValueField, const QString& LabelField,
                              const QString& Title)
{
    guardedNoDepthUnit(kUnit, [&] {
        // The destructor runs whenever this lambda's scope is left, normally or by an exception,
        // so sources and window are freed after the window closes and also when a step below
        // fails.
        struct Cleanup {
            TBVChart* c;
            ~Cleanup()
            {
                c->DestroySources();
                c->DestroyForm();
            }
        } cleanup{this};
        CreateForm(Title);
        if (!form_ || !chart_) RaiseError(QStringLiteral("Não foi possível criar a janela do gráfico."));
        // Without a data source the series stays empty and no category axis is added; only the
        // value axis is shown.
        if (DataSource) {
            CreateListSource(DataSource, LabelField);
            CreateDBSource(DataSource, ValueField, LabelField);
        }
        series_ = new QBarSeries();
        if (dbSource_) {
            // A shaded bar: lighter at the left edge, darker at the right.
            QLinearGradient g(0, 0, 1, 0);
            g.setCoordinateMode(QGradient::ObjectMode);
            g.setColorAt(0, kBarColour.lighter(150));
            g.setColorAt(0.45, kBarColour);
            g.setColorAt(1, kBarColour.darker(160));
            dbSource_->setBrush(g);
            dbSource_->setPen(Qt::NoPen);
            dbSource_->setLabelColor(Qt::black);
            series_->append(dbSource_);   // the series owns the set from here
        }
        series_->setLabelsVisible(true);
        series_->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
        series_->setLabelsFormat(QStringLiteral("@value"));
        chart_->addSeries(series_);
        if (listSource_) {
            chart_->addAxis(listSource_, Qt::AlignBottom);
            series_->attachAxis(listSource_);
        }
        auto* values = new QValueAxis();
        chart_->addAxis(values, Qt::AlignLeft);
        series_->attachAxis(values);
        // The range starts at the lowest value or 0 and ends 15 percent above the highest; for the
        // values 5, -2 and 10 it runs from -2.2 to 11.5, and when no value is positive the top is
        // 1.
        if (dbSource_ && dbSource_->count() > 0) {
            double top = 0, bottom = 0;
            for (int i = 0; i < dbSource_->count(); ++i) {
                top = std::max(top, dbSource_->at(i));
                bottom = std::min(bottom, dbSource_->at(i));
            }
            values->setRange(bottom * 1.1, top > 0 ? top * 1.15 : 1);   // room for the value marks
        }
        form_->showMaximized();
        form_->exec();
    });
}

bool TBVChart::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses sent to the window itself are handled here; Escape and F2 are consumed, and
    // every other event goes on as usual.
    if (form_ && watched == static_cast<QObject*>(form_) && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Escape || ke->key() == Qt::Key_F2) {
            FormKeyDown(ke);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TBVChart::FormKeyDown(QKeyEvent* event)
{
    guardedNoDepthUnit(kUnit, [&] {
        if (event->key() == Qt::Key_Escape && btclose_) btclose_->click();
        else if (event->key() == Qt::Key_F2 && btprint_) btprint_->click();
    });
}

void TBVChart::ButtonCloseClick()
{
    guardedNoDepthUnit(kUnit, [&] {
        // Closing is an accept, so exec returns and CreateBarChart's cleanup frees the window.
        if (form_) form_->accept();
    });
}

void TBVChart::ButtonPrintClick()
{
    guardedNoDepthUnit(kUnit, [&] {
        if (!view_) return;
        QPrinter printer(QPrinter::HighResolution);
        // The orientation is set before the printer choice and again after it, so the page prints
        // landscape whatever the choice left.
        printer.setPageOrientation(QPageLayout::Landscape);
        if (!PrintJobProvider()->SelectPrinter(printer)) return;
        printer.setPageOrientation(QPageLayout::Landscape);
        // With the full page, printer coordinates start at the paper edge, so PrintRect's tenths
        // are measured from the edge of the sheet.
        printer.setFullPage(true);
        QPainter painter;
        if (!painter.begin(&printer)) RaiseError(QStringLiteral("Não foi possível iniciar a impressão."));
        struct End { QPainter& p; ~End() { p.end(); } } end{painter};   // the document ends also after an error
        const QRect r = PrintRect(printer.width(), printer.height());
        // The chart is laid out again at the frame's proportions (about a screen wide, so texts keep
        // their size relative to the bars), drawn into the frame, then given back its window size.
        const QRectF old = chart_->geometry();
        // The chart is laid out at 1100 units wide in the frame's proportion; for an 800 by 560
        // frame the scale is 1.375 and the chart becomes 1100 by 770 before being drawn into the
        // frame.
        const double scale = r.width() > 0 ? 1100.0 / r.width() : 1.0;
        chart_->setGeometry(QRectF(old.topLeft(), QSizeF(r.width() * scale, r.height() * scale)));
        struct Restore { QChart* c; QRectF g; ~Restore() { c->setGeometry(g); } } restore{chart_, old};
        chart_->scene()->render(&painter, QRectF(r), chart_->geometry(), Qt::KeepAspectRatio);
    });
}
