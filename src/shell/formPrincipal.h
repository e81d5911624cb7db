#pragma once
#include <QMainWindow>

// The main window.
class TfrPrincipal : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrPrincipal(QWidget* parent = nullptr);
};
