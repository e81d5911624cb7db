/*
 * Declares the point-of-sale window, a QMainWindow with only a constructor.
 */
#pragma once
#include <QMainWindow>

// The point-of-sale screen.
class TfrPDV : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrPDV(QWidget* parent = nullptr);
};
