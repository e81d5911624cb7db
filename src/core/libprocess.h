#pragma once
// Processes: finds running processes by file name, starts programs (waited for with the output
// discarded, detached with a show mode, with the output collected, and as administrator).
// Programs always start from an argument vector: no shell takes part.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// True when a running process has that executable file name (no path), compared in upper case.
// The name comes from /proc/<pid>/exe, else from argv[0] (the kernel's "comm" is cut to 15).
bool ProcessRunning(const QString& exeName);
// The product version of an executable. Linux executables carry no version resource: empty.
QString ProcessVersion(const QString& fileName);

// Runs the program with the parameters text as one argument (none when empty), waits for it to
// end and discards its output. 'wait' and 'hidden' keep their meanings only for the callers:
// the call always waits and no window is shown on Linux.
void ProcessExecute(const QString& program, const QString& parameters, bool wait, bool hidden);
// Starts a whole command line (split into words, no shell) as its own process. 'wait' true waits
// for it to end; false leaves it running detached. A failed start is silent.
void ProcessExecute(const QString& commandLine, bool wait, int showMode);
// As the first ProcessExecute; the standard output is returned byte for byte.
void ProcessExecuteOutput(const QString& program, const QString& parameters, bool wait, QString& output);
// Hidden form: every line of 'parameters' is one argument; the output comes back as lines, each
// followed by CR LF.
void ProcessExecuteOutput(const QString& program, const QString& parameters, QString& output);
// Runs a program as administrator: directly when the program already runs as root, through
// pkexec when present, else the command is reported. With 'wait' it also waits while any process
// of the same file name runs.
void ProcessExecuteAdmin(const QString& file, const QString& parameters, bool wait, int showMode);

// The runner under all the forms above (also used by the server tools).
struct TProcessResult {
    bool started = false;
    bool crashed = false;
    int exitCode = -1;
    QByteArray output;        // standard output
    QByteArray errorOutput;   // error output
    bool ok() const { return started && !crashed && exitCode == 0; }
};
// Runs 'program' with 'arguments', waits for it to end (timeoutMs < 0: no limit; when the time
// runs out the process is killed), feeds 'input' on its standard input and collects both outputs.
// 'environment' empty: the program's own environment.
TProcessResult ProcessRun(const QString& program, const QStringList& arguments,
                          const QProcessEnvironment& environment = QProcessEnvironment(),
                          const QByteArray& input = QByteArray(), int timeoutMs = -1);

// Path of the executable of a running process ("" when it is gone or not readable).
QString ProcessExePath(qint64 pid);
// Finds a program in the folders given, then in PATH; "" when missing.
QString ProcessFindProgram(const QString& name, const QStringList& folders = QStringList());
// The text lines of the bytes (split at CR LF, LF or CR), each followed by CR LF.
QString ProcessLinesCRLF(const QByteArray& bytes);
