#pragma once
// The list window of every module: the grid over the module's dataset with its column popup and
// layout file, quick search by typing, the alert button, the rapid-search buttons with their
// counts, totals of all rows and of the selected rows, sorting by a column title, and the buttons
// "PESQUISA F2" ... "FECHA ESC" with their keys.
#include "libCase.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class TBVPopGrid;
class TDBGrid;

// Rebuilds the grid's columns from the module's fields and registers them with the popup.
void CaseUpdateGrid(TCaseForm* module, TDBGrid* grid, TBVPopGrid* popGrid);
// Rebuilds the row of totals under the grid (one aggregate statement per summarised column).
void CaseUpdateCounterPanel(TCaseForm* module, TDBGrid* grid, QWidget* panel, bool selectedOnly);
// The aggregate kind of a SUMMARY (0 none, 1 COUNT, 2 SUM, 3 AVG, 4 MIN, 5 MAX).
int CaseSummaryKind(const QString& summary);
// The ORDER BY after a click on a column title, given the current one.
QString CaseTitleClickOrder(const QString& currentOrder, const QString& fieldName);

class TfrCaseView : public QDialog, public TCaseWindow {
    Q_OBJECT
public:
    explicit TfrCaseView(QWidget* parent = nullptr);
    ~TfrCaseView() override;

    TCaseForm* Module = nullptr;
    std::unique_ptr<TBVPopGrid> PopGrid;
    bool Busy = false;
    bool TotalsDone = false;

    QLabel* pnTitle = nullptr;
    QLabel* lbVisualSQL = nullptr;
    QWidget* pnActions = nullptr;
    QPushButton* btPesquisaRapida = nullptr;
    QWidget* pnActionsInside = nullptr;
    QToolButton* btAviso = nullptr;
    QWidget* pnSearch = nullptr;
    QScrollArea* sbSearch = nullptr;
    QWidget* pnButtons = nullptr;
    QPushButton* btPesquisa = nullptr;
    QPushButton* btAdiciona = nullptr;
    QPushButton* btAltera = nullptr;
    QPushButton* btExclui = nullptr;
    QToolButton* btImprime = nullptr;
    QToolButton* btAcao = nullptr;
    QPushButton* btFecha = nullptr;
    QWidget* pnDados = nullptr;
    QStackedWidget* nbDados = nullptr;
    TDBGrid* grView = nullptr;
    QWidget* pnSubTotais = nullptr;
    QWidget* pnTotais = nullptr;
    QWidget* pnMsg = nullptr;
    QLabel* lbMsg = nullptr;
    QMenu* PopAviso = nullptr;
    QMenu* PopImprime = nullptr;
    QMenu* PopAcao = nullptr;
    QMenu* PopMais = nullptr;
    // The themed title bar (null when the theme draws none); it shows the record counter.
    QWidget* TitleBar = nullptr;

    void ViewStart(TCaseForm* module);
    void ExecuteClick(QObject* sender);
    void UpdateCaptionRecords();
    // The record counter of the title bar: "<FORMNAME> - n registro(s) encontrado(s)".
    QString CaptionRecords() const { return captionRecords_; }
    bool MostraMensagem();
    void ViewMensagem(const QString& text, bool show);
    void ViewMenuAviso();
    void ViewMenuImprime();
    void ViewMenuAcao();
    void ViewMenuMais();
    void ViewPanelActions();
    void ViewPanelSearch();
    void ViewPanelTop();
    void ViewVisibleButtons();
    void ViewNotebook();
    void btPesquisaClick();
    void btAdicionaClick();
    void btAlteraClick();
    void btExcluiClick();
    void btFechaClick();
    void btPesquisaRapidaClick();
    // Quick search from a typed character (opens the "Pesquisa Rápida" prompt).
    void RapidSearchKey(const QString& typed);
    void grViewTitleClick(int column);
    void grViewSelectionChanged();
    bool KeyDown(int key);

    // TCaseWindow.
    void StartWindow(TCaseForm* module) override { ViewStart(module); }
    TCaseModalResult ShowModal() override;
    QList<qint64> SelectedRecords() const override;

Q_SIGNALS:
    // The record counter changed (the title bar shows it).
    void CaptionRecordsChanged(const QString& caption);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void runBusy(const std::function<void()>& fn);
    void refreshTotals();
    QString captionRecords_;
    bool activated_ = false;
};

#include "libCaseWindows.h"
