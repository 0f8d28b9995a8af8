#pragma once

#include <QDir>
#include <QStringList>
#include <QTextStream>

// The batch command: the same report functions driven from the command line, for
// scheduled and scripted runs.
//
//   ZPX0417 report NAME --connect "CONNECTION STRING" [options]
//   ZPX0417 list stores|categories --connect "CONNECTION STRING"
//
// Exit status: 0 a preview was produced (and its files written); 1 the report
// stopped on a validation message or found no data (the message is the last line
// on standard error); 2 a failure was reported (its error record is also in the
// .ERR file); 64 the command line itself is wrong; 128 + the signal's number (130,
// 143) the run was stopped by SIGINT or SIGTERM and wrote nothing.
namespace zpx {

inline constexpr int kExitOk = 0;
inline constexpr int kExitStopped = 1;
inline constexpr int kExitFailure = 2;
inline constexpr int kExitUsage = 64;
inline constexpr int kExitSignalBase = 128;

// True when the arguments (argv without the program name) ask for the batch command.
bool isBatchInvocation(const QStringList& args);

// Runs it; needs a Qt GUI application object (page layout measures fonts). Relative
// paths on the command line are taken from `callerFolder`.
int runBatchCommand(const QStringList& args, QTextStream& out, QTextStream& err,
                    const QString& callerFolder = QDir::currentPath());

// main()'s entry: creates the application on the offscreen platform (a scheduled run
// has no display), initialises the program's settings and runs the command.
int batchMain(int argc, char** argv);

QString batchUsage();

} // namespace zpx
