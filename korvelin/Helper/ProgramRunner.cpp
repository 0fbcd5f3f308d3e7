/*
 * Builds a ProgramRunner that starts each program as a QProcess child of the owner, forwarding its
 * output channels. Each run reports one exit code through a shared callback, which either the
 * finished signal or the failed-to-start error may consume.
 */
#include "Helper/ProgramRunner.h"

#include <QPointer>
#include <QProcess>

#include <memory>

ProgramRunner processProgramRunner(QObject* owner) {
    // QPointer becomes null if the owner is destroyed, so processes started after that have no
    // parent.
    QPointer<QObject> guard(owner);
    return [guard](const QString& program, const QStringList& arguments,
                   std::function<void(int exitCode)> finished) {
        auto* process = new QProcess(guard.data());
        // Either signal may end the run; the answer is given once.
        auto answer = std::make_shared<std::function<void(int)>>(std::move(finished));
        const auto deliver = [process, answer](int code) {
            // The callback is moved out and cleared, so a second signal finds an empty function
            // and only schedules the process's deletion.
            if (*answer) {
                auto callback = std::move(*answer);
                *answer = nullptr;
                callback(code);
            }
            process->deleteLater();
        };
        QObject::connect(process, &QProcess::finished, process,
                         [deliver](int exitCode, QProcess::ExitStatus status) {
                             deliver(status == QProcess::NormalExit ? exitCode : kProgramCrashed);
                         });
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [deliver](QProcess::ProcessError error) {
                             if (error == QProcess::FailedToStart) deliver(kProgramNotStarted);
                         });
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(program, arguments);
    };
}
