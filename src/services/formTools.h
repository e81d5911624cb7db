/*
 * Declares the services window, a QMainWindow with only a constructor.
 */
#pragma once
#include <QMainWindow>

// The services window.
class TfrTools : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrTools(QWidget* parent = nullptr);
};
