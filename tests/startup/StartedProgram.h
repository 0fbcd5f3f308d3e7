#pragma once
// Starting the built programs as a shell would, each test with its own home, data and runtime
// folders, on the offscreen platform.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace startup_test {

// Long enough for a loaded machine; no test measures time with it.
constexpr int kWaitMs = 60000;

inline QProcessEnvironment environmentIn(const QTemporaryDir& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", dir.path());
    env.insert("XDG_RUNTIME_DIR", dir.path());
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.remove("XDG_DOCUMENTS_DIR");
    env.remove("FIMBREL_PROGRESS_SOCKET");
    env.remove("KORVELIN_INSTANCE_SOCKET");
    return env;
}

struct Finished {
    int status = -1;
    QString out;
    QString err;
};

// Runs `program` to its end, in `workingDirectory` when one is given.
inline Finished runToEnd(const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& env, const QString& workingDirectory = {}) {
    QProcess process;
    process.setProcessEnvironment(env);
    if (!workingDirectory.isEmpty()) process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    Finished finished;
    if (!process.waitForFinished(kWaitMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(kWaitMs);
        finished.err = "did not end normally: " + process.errorString();
        return finished;
    }
    finished.status = process.exitCode();
    finished.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    finished.err = QString::fromLocal8Bit(process.readAllStandardError());
    return finished;
}

// A program left running while the test starts others; killed at the end of the test.
class Running {
public:
    // `inChild` runs in the child before the program starts (to set its limits, say).
    Running(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
            const QString& workingDirectory = {}, std::function<void()> inChild = {}) {
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        if (!workingDirectory.isEmpty()) process_.setWorkingDirectory(workingDirectory);
        if (inChild) process_.setChildProcessModifier(inChild);
        process_.start(program, arguments);
    }
    ~Running() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kWaitMs);
        }
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    // Waits until `line` has appeared `times` times in the output (stdout and stderr).
    bool waitForLine(const QString& line, int times = 1) {
        QElapsedTimer timer;
        timer.start();
        while (output_.count(line + '\n') < times && timer.elapsed() < kWaitMs &&
               process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(100);
            output_ += QString::fromLocal8Bit(process_.readAll());
        }
        output_ += QString::fromLocal8Bit(process_.readAll());
        return output_.count(line + '\n') >= times;
    }

    // Waits, reading the output meanwhile, until `done` () holds or the program has ended.
    template <class Done>
    bool waitUntil(Done done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < kWaitMs && process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(100);
            output_ += QString::fromLocal8Bit(process_.readAll());
        }
        return done();
    }

    bool running() const { return process_.state() == QProcess::Running; }
    // Waits for the program to end, reading its output; its exit status, or -1 when it did not
    // end normally.
    int waitForEnd() {
        waitUntil([this] { return process_.state() == QProcess::NotRunning; });
        output_ += QString::fromLocal8Bit(process_.readAll());
        return process_.state() == QProcess::NotRunning && process_.exitStatus() == QProcess::NormalExit
                   ? process_.exitCode()
                   : -1;
    }
    const QString& output() const { return output_; }
    qint64 pid() const { return process_.processId(); }

    // Ends the program the hard way, as a crash would, leaving its lock and socket behind.
    void crash() {
        process_.kill();
        process_.waitForFinished(kWaitMs);
    }

private:
    QProcess process_;
    QString output_;
};

}  // namespace startup_test
