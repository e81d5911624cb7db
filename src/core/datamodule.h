#pragma once
// The data module: created by the program block before any window; its creation runs the whole
// database start-up of the chosen mode.
#include <QObject>

class TdmDados : public QObject {
    Q_OBJECT
public:
    explicit TdmDados(QObject* parent = nullptr);
    ~TdmDados() override;

    // Set when the start-up sequence asked the program to end (exit code in ExitCode).
    bool Terminated() const { return terminated_; }
    int ExitCode() const { return exitCode_; }
    void Terminate(int exitCode);

private:
    void DataModuleCreate();
    bool terminated_ = false;
    int exitCode_ = 0;
};

// The program's data module (null before the program block creates it).
TdmDados* dmDados();
