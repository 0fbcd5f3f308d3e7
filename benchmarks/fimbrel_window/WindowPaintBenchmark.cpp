// One off-screen frame of the upgrade window on the sample skin with the Chinese settings. The
// progress timer repaints every 16 ms, so a frame has to cost a small fraction of that.
#include "CFimbrelDlg.h"
#include "FeatureDevice.h"
#include "ProgressMessage.h"
#include "Timing.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A device source that always yields null, so the benchmark runs with no keyboard attached.
class NoKeyboard final : public fimbrel::HidAccess {
public:
    std::unique_ptr<fimbrel::FeatureDevice> createDevice() override { return nullptr; }
};

// Sleeps return at once and the clock stays at 1 ms, so every frame sees the same time.
class IdleTiming final : public fimbrel::Timing {
public:
    void sleepMs(int) override {}
    std::uint64_t nowMs() const override { return 1; }
};

void BM_RenderFrame(benchmark::State& state) {
    QTemporaryDir dir;
    const QDir sample(QStringLiteral(FIMBREL_SAMPLE_DIR));
    // The Chinese settings are copied in under the plain name config.ini. The skin images are
    // flattened into the folder, so "zh/start_button.png" becomes "start_button.png".
    QFile::copy(sample.filePath("config_zh.ini"), dir.filePath("config.ini"));
    for (const char* name : {"main_bkg.png", "exit_button_n.png", "exit_button_h.png",
                             "zh/start_button.png", "zh/start_button_h.png"})
        QFile::copy(sample.filePath(QStringLiteral("skin/") + name),
                    dir.filePath(QFileInfo(QString(name)).fileName()));
    NoKeyboard hid;
    IdleTiming timing;
    fimbrel::NullProgressSink sink;
    // dir and dlg are both locals, destroyed in reverse order, so the folder exists for every
    // frame.
    const fimbrel::FimbrelEnvironment env{dir.path().toStdString() + "/", hid, timing, sink, {}, false};
    CFimbrelDlg dlg(env);
    // All setup runs once, outside the loop, so only renderFrame is timed. DoNotOptimize stops its
    // result from being thrown away.
    for (auto _ : state) benchmark::DoNotOptimize(dlg.renderFrame());
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform unless the caller picked one, so no display is needed. The
    // QApplication must exist before any dialog is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
