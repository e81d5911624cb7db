#pragma once
// Start-up services: the command-line words and a delay that keeps windows alive.
#include <QApplication>
#include <QString>
#include <QStringList>

// The program's command-line arguments (without the program name); set by the program block.
void ApplicationSetArguments(const QStringList& args);
QStringList ApplicationArguments();

// True when an argument equals the name, without regard to case.
bool FindParam(const QString& name);
// Waits the given milliseconds while processing window messages (at least one pass).
void Delay(int milliseconds);

// The start modes chosen by the command-line words, in their order of precedence.
enum class TStartMode { Principal, Ponto, PDV, Tools };
TStartMode StartModeFromArguments();

// The "DELAY=" seconds of the arguments (the last one wins); 0 for none. 'invalid' receives the
// text of a last value that is not a whole number.
int StartDelayFromArguments(QString* invalid = nullptr);

// The application object. Exceptions that reach the message loop are logged and shown through the
// trace log's handler (the silent abort stays silent) instead of ending the program.
class TBVApplication : public QApplication {
public:
    TBVApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

// The request to end the program (the classic application object's Terminate). The start-up
// sequence tests the flag between its steps.
void ApplicationTerminate();
bool ApplicationTerminated();
void ApplicationResetTerminated();   // tests
