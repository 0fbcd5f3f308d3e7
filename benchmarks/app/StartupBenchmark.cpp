#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <iostream>

// Start-up figures of the Korvelin program on the offscreen platform, each measured from the
// process start to its end:
//  - start to first window shown, against a bare Qt window that ends when shown;
//  - start to the end of the first connection's downloads on the virtual keyboard, with a
//    fresh data directory (the store is created), against the downloads' protocol floor:
//    every set and every get of a feature report waits 5 ms first.

namespace {

constexpr int kRunTimeoutMs = 60000;
constexpr double kPauseMs = 5.0;

struct Run {
    double ms = 0;
    int transfers = 0;
};

Run runProgram(const QString& program, const QStringList& args, bool logReports) {
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    // A Korvelin the user has open would otherwise take the start over and end it at once.
    env.insert("KORVELIN_INSTANCE_SOCKET", dir.filePath("instance"));
    QStringList allArgs = args;
    const QString logPath = dir.filePath("reports.log");
    if (logReports) {
        allArgs << "--report-log" << logPath;
    }
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, allArgs);
    if (!process.waitForFinished(kRunTimeoutMs) || process.exitCode() != 0) {
        std::cerr << program.toStdString() << " failed\n";
        std::exit(1);
    }
    Run run;
    run.ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (logReports) {
        QFile log(logPath);
        if (log.open(QIODevice::ReadOnly)) {
            run.transfers = static_cast<int>(log.readAll().count('\n'));
        }
    }
    return run;
}

void reportRuns(benchmark::State& state, const QString& program, const QStringList& args,
                bool logReports) {
    Run last;
    for (auto _ : state) {
        last = runProgram(program, args, logReports);
        state.SetIterationTime(last.ms / 1000.0);
    }
    if (logReports) {
        state.counters["transfers"] = last.transfers;
        state.counters["protocol_floor_ms"] = last.transfers * kPauseMs;
    }
}

void BM_BareQtWindow_StartToShown(benchmark::State& state) {
    reportRuns(state, BARE_QT_WINDOW_BINARY, {}, false);
}

void BM_Korvelin_StartToWindowShown(benchmark::State& state) {
    reportRuns(state, KORVELIN_BINARY, {"--quit-after-show"}, false);
}

void BM_Korvelin_StartToFirstConnectionDownloadsDone(benchmark::State& state) {
    reportRuns(state, KORVELIN_BINARY, {"--virtual-keyboard", "--quit-after-connect"}, true);
}

}  // namespace

BENCHMARK(BM_BareQtWindow_StartToShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Korvelin_StartToWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Korvelin_StartToFirstConnectionDownloadsDone)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
