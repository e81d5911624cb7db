#pragma once
// The main window: the custom title bar with the "   MAIS..." menu, the installation's title, the
// menu column, the module buttons of the logged company's segment ("FUNÇÕES"), the warnings
// ("AVISOS") and the status bar. Everything it opens goes through the module registry (libModules).
#include <QHash>
#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class QGridLayout;
class QHBoxLayout;
class TBCPanel;
class TBCMaterialDesignButton;

class TfrPrincipal : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrPrincipal(QWidget* parent = nullptr);

    // Controls.
    TBCPanel* pnTitle = nullptr;
    QWidget* Panel3 = nullptr;
    QWidget *pnUsuario = nullptr, *pnCidade = nullptr, *pnIP = nullptr, *pnTextoPromo = nullptr;
    QLabel *lbUsuario = nullptr, *lbCidade = nullptr, *lbIP = nullptr, *lbTextoPromo = nullptr;
    QWidget* pnCentral = nullptr;
    QWidget *pnMenuExterno = nullptr, *pnMenuInterno = nullptr;
    TBCPanel* bcMenu = nullptr;
    QLabel* lbMenu = nullptr;
    QWidget* pnAlinhaCentral = nullptr;
    QWidget *pnModuloExterno = nullptr, *pnModuloInterno = nullptr;
    TBCPanel* bcModulo = nullptr;
    QLabel* lbModulo = nullptr;
    QWidget *pnAvisoExterno = nullptr, *pnAvisoInterno = nullptr;
    TBCPanel* bcAviso = nullptr;
    QLabel* lbAviso = nullptr;
    TBCMaterialDesignButton *btEmpresa = nullptr, *btUsuarios = nullptr, *btAjustesGlobais = nullptr,
                            *btAjustesLocais = nullptr, *btTema = nullptr, *btLembrete = nullptr;
    QMenu* PopMais = nullptr;
    QAction *itSobre = nullptr, *itemLogDB = nullptr, *itLogSis = nullptr, *itLogSpeed = nullptr,
            *itRelogin = nullptr, *itSQL = nullptr, *itImporta = nullptr;
    // The title bar panel and its "   MAIS..." button.
    QWidget* TitleBar = nullptr;
    QWidget* TitleButton = nullptr;

    // Events of the form.
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormResize();

    // Menu column and popup menu.
    void btEmpresaClick();
    void btUsuariosClick();
    void btAjustesGlobaisClick();
    void btAjustesLocaisClick();
    void btTemaClick();
    void btLembreteClick();
    void itSobreClick();
    void itemLogDBClick();
    void itLogSisClick();
    void itLogSpeedClick();
    void itReloginClick();
    void itSQLClick();
    void itImportaClick();

    // Routines.
    void InterfaceSetStatus();
    void InterfaceAdjustPanels();
    void InterfaceFreeButtons();
    void InterfaceCreateModules();
    void InterfaceCreateModule(int number);
    void ModuleClick(QObject* sender);
    void InterfaceFreeAviso();
    void InterfaceCreateAvisos();
    void InterfaceCreateAviso(const QString& caption, const QString& id);
    void AvisoClick(QObject* sender);
    // Warnings, framing and the theme of the module area, after something opened from here returns.
    void RefreshSequence();

    // The title bar text: product / versão x.y.z / SERVIDOR or TERMINAL / operating system.
    static QString TitleText();
    // Module buttons per line for an area width: width / 260 rounded half to even, held in 3..4.
    static int ModuleColumns(int width);
    // The record module or window that a module button opens (empty for 86, 95 and unknown numbers).
    static QString ModuleName(int number);
    // The buttons in screen order.
    static const QList<int>& ModuleOrder();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layoutModules();
    QGridLayout* modulesGrid_ = nullptr;
    QHBoxLayout* avisosRow_ = nullptr;
    QHash<QString, QString> avisoModules_;   // warning identifier -> registered module name
    bool adjusting_ = false;
};
