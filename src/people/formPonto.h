#pragma once
#include <QMainWindow>

// The time-clock terminal.
class TfrPonto : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrPonto(QWidget* parent = nullptr);
};
