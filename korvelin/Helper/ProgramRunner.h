#pragma once

// Running a helper program (the privileged rule installation) without blocking the window and
// without a shell: the program and each argument are passed as they are.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Exit code reported when the program could not be started (as a shell reports a missing
// command); pkexec uses the same code for a failed authentication.
inline constexpr int kProgramNotStarted = 127;
// pkexec's exit code when the user dismissed the authentication dialog or was not authorised.
inline constexpr int kProgramNotAuthorised = 126;
// Exit code reported when the program crashed.
inline constexpr int kProgramCrashed = -1;

// Starts `program` with `arguments` and calls `finished` once, on the calling thread's event
// loop, with its exit code (kProgramNotStarted or kProgramCrashed as above).
using ProgramRunner = std::function<void(const QString& program, const QStringList& arguments,
                                         std::function<void(int exitCode)> finished)>;

// A runner on QProcess; processes are children of `owner` and end with it.
ProgramRunner processProgramRunner(QObject* owner);
