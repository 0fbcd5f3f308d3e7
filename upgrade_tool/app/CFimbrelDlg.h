#pragma once
// The upgrade tool's only window: frameless, drawn entirely from the package's skin images and
// texts. It starts upgrade runs from the Start button, from device arrivals in automatic mode,
// or at once in silent mode, and animates the progress bar while a run is busy.
#include "ProgressAnimator.h"
#include "UpgradeObserver.h"
#include "UpgradeRun.h"
#include "UpgradeSettings.h"

#include <QImage>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>

namespace fimbrel {

class DeviceArrivalMonitor;
class HidAccess;
class ProgressSink;
class Timing;

// What the window runs on; every reference must outlive the window.
struct FimbrelEnvironment {
    std::string workFolder;  // with its trailing separator
    HidAccess& hid;
    Timing& timing;
    ProgressSink& progressSink;
    QStringList arguments;  // command-line arguments without the program name
    // Whether the window watches udev for arrivals (tests feed arrivals by hand).
    bool watchDeviceArrivals = true;
};

}  // namespace fimbrel

class CFimbrelDlg : public QWidget, private fimbrel::UpgradeObserver {
    Q_OBJECT
public:
    static constexpr int kTemplateWidth = 400;
    static constexpr int kTemplateHeight = 300;
    static constexpr const char* kBlockedText = "Upgrade file error!";

    explicit CFimbrelDlg(const fimbrel::FimbrelEnvironment& env, QWidget* parent = nullptr);
    ~CFimbrelDlg() override;

    // Result code handed over when a silent run closed the window; 0 otherwise.
    int exitCode() const { return exitCode_; }
    // Abandons a run still going (no further transfer reaches the keyboard), waits for the
    // worker and returns the outcome: the code handed over with the close request, else the
    // last run's result code (non-zero for an abandoned run).
    int endRun();
    bool silent() const { return silent_; }
    bool busy() const { return run_.busy(); }
    bool automatic() const { return run_.automatic(); }
    bool startHover() const { return startHover_; }
    bool exitHover() const { return exitHover_; }
    int displayedProgress() const { return animator_.displayed(); }
    bool progressTimerActive() const { return progressTimer_.isActive(); }
    QString statusText() const;
    QRect startButtonRect() const;
    QRect exitButtonRect() const;
    fimbrel::UpgradeRun& run() { return run_; }

    // One off-screen frame, exactly as painted.
    QImage renderFrame() const;

    void StartUpgrade();

public slots:
    // A device interface arrived (udev, or the virtual keyboard being plugged in).
    void onDeviceArrived();
    // One tick of the 16 ms progress timer.
    void onProgressTimer();

signals:
    // A window move was asked for (a press outside the buttons, or any press while busy).
    void moveRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // UpgradeObserver: called on the worker thread, carried out on the window thread.
    void statusChanged() override;
    void stopProgressTimer() override;
    void closeRequested(int resultCode) override;

    void initialise();
    void loadImages();
    void setHover(bool start, bool exit);
    std::string settingsPath() const;

    fimbrel::FimbrelEnvironment env_;
    fimbrel::UpgradeRun run_;
    fimbrel::ProgressAnimator animator_;
    QTimer progressTimer_;
    fimbrel::DeviceArrivalMonitor* arrivals_ = nullptr;  // child of this window
    QString title_;
    QImage background_, startNormal_, startHoverImage_, exitNormal_, exitHoverImage_;
    bool startHover_ = false;
    bool exitHover_ = false;
    bool silent_ = false;
    int exitCode_ = 0;
    bool closedByRun_ = false;
};
