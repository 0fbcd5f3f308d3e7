// The longest time the window's main thread is busy in one go (an event-loop probe) while the
// whole window works with the virtual keyboard and the real 5 ms protocol pauses, offscreen:
//  - FirstConnection: from constructing and showing the window until the first connection's
//    downloads (fresh store) have reached the keyboard;
//  - BrightnessDrag: a drag of 50 steps on the lighting page's brightness slider, until the
//    last value has reached the keyboard;
//  - PerKeyScheme: Apply of a scheme with all 81 keys coloured on the user lighting page;
//  - HundredthMacro: saving the 100th macro (New, with 99 macros of 4 events stored).
// Whether the downloads reached the keyboard is decided from what the keyboard received, so the
// figures mean the same whichever thread sends. "busy_ms" is the worst over the iterations;
// the target is busy_ms <= 16 (one frame at 60 Hz) for every figure. "wall_ms" is the mean time
// from the start of the action until the keyboard had it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Catalogue/KeyCode.h"
#include "DownloadNames.h"
#include "EventLoopProbe.h"
#include "Helper/NotificationCenter.h"
#include "Protocol/ReportFormat.h"
#include "Protocol/SlotTables.h"
#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/KeyboardViewMacro.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"
#include "View/KeyboardVIew/control/ColorPresetBar.h"
#include "View/KeyboardVIew/control/KeyboardUserLightView.h"
#include "VirtualConfigKeyboard.h"
#include "VirtualKeyboardSource.h"

namespace {

constexpr int kTimeoutMs = 30000;
// The keyboard counts as done when no download is open and nothing arrived for this long; it
// keeps a download that is queued behind the last one seen from being missed.
constexpr qint64 kQuietMs = 30;
constexpr int kDragSteps = 50;
// Interval of the drag's mouse moves (a 125 Hz mouse).
constexpr int kDragMoveIntervalMs = 8;
constexpr int kMaxBrightness = 15;
constexpr int kStoredMacros = 99;
constexpr int kMacrosAfterSave = 100;
constexpr int kUsageA = 0x04;
constexpr int kEventDelayMs = 10;
// Each stored macro: A pressed and released, 10 ms after each.
constexpr std::pair<int, int> kMacroEvents[] = {{protocol::kRecordKeyDown, kUsageA},
                                                {protocol::kRecordDelay, kEventDelayMs},
                                                {protocol::kRecordKeyUp, kUsageA},
                                                {protocol::kRecordDelay, kEventDelayMs}};
constexpr int kPresetRed = 1;
constexpr std::uint32_t kRed = 0xFF0000;

// The first connection's downloads with a fresh store: the top layer, queued twice by the
// connection before it went out, is sent once.
const std::vector<std::string> kFirstConnectionDownloads = {"lighting", "system", "keys top"};

// True when every download the keyboard received is complete: its finish came, and for the
// lighting downloads the apply after it.
bool noDownloadOpen(const std::vector<vkb::ReceivedReport>& reports) {
    bool open = false;
    bool applyDue = false;
    bool lighting = false;
    for (const vkb::ReceivedReport& report : reports) {
        if (!report.isCommand) continue;
        switch (report.bytes[protocol::kCommandCodeOffset]) {
        case protocol::kCmdPrepare:
        case protocol::kCmdMacroPrepare:
            open = true;
            lighting = false;
            break;
        case protocol::kCmdLightMode:
        case protocol::kCmdPerKeyColours: lighting = true; break;
        case protocol::kCmdFinish:
            open = false;
            applyDue = lighting;
            break;
        case protocol::kCmdApplyLighting: applyDue = false; break;
        default: break;
        }
    }
    return !open && !applyDue;
}

// Runs the event loop (never blocking it) until `done` holds, or the timeout passes.
bool runUntil(const std::function<bool()>& done, int timeoutMs = kTimeoutMs) {
    if (done()) return true;
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    return done();
}

void sendMouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons held) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The window over a fresh data folder with the virtual keyboard plugged in.
struct Window {
    QTemporaryDir dataHome;
    NotificationCenter center;
    std::shared_ptr<vkb::VirtualConfigKeyboard> keyboard =
        std::make_shared<vkb::VirtualConfigKeyboard>();
    std::unique_ptr<KeyboardViewController> controller;
    // Started with the measured action; lastArrivalMs is when the keyboard was last seen to
    // have received more reports, on that clock (as seen by the event loop).
    QElapsedTimer actionClock;
    double lastArrivalMs = 0;
    std::size_t reportsSeen = 0;

    Window() {
        ::setenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit().constData(), 1);
    }
    ~Window() {
        controller.reset();
        ::unsetenv("XDG_DATA_HOME");
    }
    void open() {
        controller = std::make_unique<KeyboardViewController>(
            std::make_unique<vkb::VirtualKeyboardSource>(keyboard), &center);
        controller->show();
    }
    // Runs the event loop until the keyboard has received at least `downloads` downloads, none
    // is open, `also` holds, and nothing more arrived for kQuietMs.
    bool runUntilKeyboardDone(
        std::size_t downloads, const std::function<bool()>& also = [] { return true; }) {
        QElapsedTimer sinceLast;
        sinceLast.start();
        return runUntil([&] {
            const auto reports = keyboard->received();
            if (reports.size() != reportsSeen) {
                reportsSeen = reports.size();
                sinceLast.restart();
                if (actionClock.isValid())
                    lastArrivalMs = static_cast<double>(actionClock.nsecsElapsed()) / 1e6;
                return false;
            }
            return sinceLast.elapsed() >= kQuietMs &&
                   testsupport::downloadsOf(*keyboard).size() >= downloads && noDownloadOpen(reports) &&
                   also();
        });
    }
    // Opens the window, waits for the first connection's downloads and leaves the home view.
    bool connect() {
        open();
        if (!runUntilKeyboardDone(1)) return false;
        controller->keyboard_connect->click();
        keyboard->clearObservations();
        return true;
    }
};

// Runs `action` once per iteration between the probe's start and the keyboard being done; the
// iteration's time is the action's. `prepare` sets up a window (untimed).
void measure(benchmark::State& state, const std::function<bool(Window&)>& prepare,
             const std::function<bool(Window&)>& action) {
    double worstMs = 0;
    double totalMs = 0;
    for (auto _ : state) {
        Window window;
        if (!prepare(window)) {
            state.SkipWithError("the window could not be prepared");
            return;
        }
        EventLoopProbe probe;
        window.reportsSeen = window.keyboard->received().size();
        probe.start();
        window.actionClock.start();
        const bool done = action(window);
        probe.stop();
        if (!done) {
            state.SkipWithError("the keyboard did not get the downloads expected");
            return;
        }
        if (!window.keyboard->problems().empty()) {
            state.SkipWithError(("the keyboard saw: " + window.keyboard->problems().front()).c_str());
            return;
        }
        state.SetIterationTime(window.lastArrivalMs / 1000.0);
        worstMs = std::max(worstMs, probe.longestMs());
        totalMs += window.lastArrivalMs;
    }
    state.counters["busy_ms"] = worstMs;
    state.counters["wall_ms"] = totalMs / static_cast<double>(state.iterations());
}

void BM_FirstConnection(benchmark::State& state) {
    measure(
        state, [](Window&) { return true; },
        [](Window& w) {
            w.open();
            return w.runUntilKeyboardDone(kFirstConnectionDownloads.size()) &&
                   testsupport::downloadsOf(*w.keyboard) == kFirstConnectionDownloads;
        });
}

void BM_BrightnessDrag(benchmark::State& state) {
    measure(
        state,
        [](Window& w) {
            if (!w.connect()) return false;
            w.controller->light_btn->click();
            QSlider* slider = w.controller->lightPage().light_slider_brightness_ctrl;
            if (!slider->isEnabled() || slider->maximum() != kMaxBrightness) return false;
            slider->setValue(0);
            return w.runUntilKeyboardDone(1, [&] {
                const auto mode = w.keyboard->memory().lightMode;
                return mode && mode->brightness == 0;
            });
        },
        [](Window& w) {
            QSlider* slider = w.controller->lightPage().light_slider_brightness_ctrl;
            // Steps of one value each way: up to the end, back down, up again, and part of
            // the way down, so that the last value is one the drag passed before.
            const double left = 7;
            const double step = (slider->width() - 2 * left) / kMaxBrightness;
            const double y = slider->height() / 2.0;
            std::vector<double> xs;
            int value = 0;
            int direction = 1;
            for (int i = 0; i < kDragSteps; ++i) {
                if (value + direction < 0 || value + direction > kMaxBrightness) direction = -direction;
                value += direction;
                xs.push_back(left + step * value);
            }
            sendMouse(slider, QEvent::MouseButtonPress, QPointF(left, y), Qt::LeftButton,
                      Qt::LeftButton);
            std::size_t next = 0;
            QTimer moves;
            moves.setTimerType(Qt::PreciseTimer);
            moves.setInterval(kDragMoveIntervalMs);
            QObject::connect(&moves, &QTimer::timeout, [&] {
                if (next < xs.size()) {
                    sendMouse(slider, QEvent::MouseMove, QPointF(xs[next++], y), Qt::NoButton,
                              Qt::LeftButton);
                } else {
                    moves.stop();
                    sendMouse(slider, QEvent::MouseButtonRelease, QPointF(xs.back(), y), Qt::LeftButton,
                              Qt::NoButton);
                    ++next;
                }
            });
            moves.start();
            if (!runUntil([&] { return next > xs.size(); })) return false;
            return w.runUntilKeyboardDone(1, [&] {
                const auto mode = w.keyboard->memory().lightMode;
                return mode && mode->brightness == slider->value();
            });
        });
}

void BM_PerKeyScheme(benchmark::State& state) {
    measure(
        state,
        [](Window& w) {
            {
                DeviceSQLite store(KeyboardViewController::kDeviceDBFileName);
                if (!store.isOpen() || store.addUserLight(1, "Scheme") <= 0) return false;
            }
            if (!w.connect()) return false;
            w.controller->userlight_btn->click();
            w.keyboard->clearObservations();
            // A band over the whole picture marks every key; the preset paints them red.
            KeyboardUserLightView* picture = w.controller->userLightPage().userlight_keyboardctrl;
            const QPointF corner(picture->width() - 1, picture->height() - 1);
            sendMouse(picture, QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton);
            sendMouse(picture, QEvent::MouseMove, corner, Qt::NoButton, Qt::LeftButton);
            sendMouse(picture, QEvent::MouseButtonRelease, corner, Qt::LeftButton, Qt::NoButton);
            QWidget* red = w.controller->userLightPage().userlight_colors->preset(kPresetRed);
            const QPointF centre(red->width() / 2.0, red->height() / 2.0);
            sendMouse(red, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
            sendMouse(red, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
            return true;
        },
        [](Window& w) {
            w.controller->userLightPage().userlight_btn_apply->click();
            return w.runUntilKeyboardDone(2, [&] {
                const auto colours = w.keyboard->memory().keyColours;
                if (!colours) return false;
                for (const auto& [code, entry] : KB_108K_SuperKeyCodeMap()) {
                    if ((*colours)[static_cast<std::size_t>(entry.light_index)] != kRed) return false;
                }
                return true;
            });
        });
}

void BM_HundredthMacro(benchmark::State& state) {
    measure(
        state,
        [](Window& w) {
            {
                DeviceSQLite store(KeyboardViewController::kDeviceDBFileName);
                if (!store.isOpen()) return false;
                std::vector<RecordInfo> events;
                for (const auto& [type, value] : kMacroEvents) {
                    RecordInfo event;
                    event.recordType = type;
                    event.recordValue = value;
                    event.recordDesc = std::to_string(value);
                    events.push_back(event);
                }
                for (int i = 1; i <= kStoredMacros; ++i) {
                    const std::int64_t id = store.addMacroProfile("Macro " + std::to_string(i));
                    MacroInfo info;
                    if (id <= 0 || !store.queryMacroInfo(id, info) ||
                        !store.saveMacroRecords(info, events)) {
                        return false;
                    }
                }
            }
            if (!w.connect()) return false;
            w.controller->macro_btn->click();
            w.keyboard->clearObservations();
            return true;
        },
        [](Window& w) {
            w.controller->macroPage().macro_btn_newmacro->click();
            return w.runUntilKeyboardDone(1, [&] {
                const auto macros = w.keyboard->memory().macros;
                if (!macros) return false;
                return std::count_if(macros->begin(), macros->end(), [](const vkb::DecodedMacro& m) {
                           return m.present;
                       }) == kMacrosAfterSave;
            });
        });
}

}  // namespace

BENCHMARK(BM_FirstConnection)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_BrightnessDrag)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_PerKeyScheme)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_HundredthMacro)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
