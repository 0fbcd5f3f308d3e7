/*
 * Builds the upgrade window from the settings file and skin images in the working folder, then
 * drives one UpgradeRun through it. A run starts from a Start click, from a device arrival when
 * the settings ask for automatic upgrades, or at once in silent mode. Each start resets the
 * ProgressAnimator and runs the 16 ms timer that walks the bar towards the run's percentage. The
 * run reports back through the UpgradeObserver methods on its worker thread, and each of them
 * queues its work onto the window thread. Every paint draws a whole off-screen frame first and
 * then copies it to the window.
 */
#include "CFimbrelDlg.h"

#include "ArrivalGuard.h"
#include "DeviceArrivalMonitor.h"
#include "IniFile.h"
#include "LaunchOptions.h"
#include "PackageNames.h"
#include "ResultCodes.h"
#include "Timing.h"
#include "WindowLayout.h"
#include "WordEllipsis.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {

namespace layout = fimbrel::layout;

// These are the colours of the bar fill, the title and the status line; both texts use the same
// font.
constexpr QColor kProgressColour{0, 180, 0};
constexpr QColor kTitleColour{255, 255, 255};
constexpr QColor kStatusColour{255, 255, 0};
constexpr int kFontPixelSize = 20;

// Skin images are looked up in the working folder. Any image that fails to load stays a null
// QImage, and each drawing and hit-testing step checks for that.
constexpr const char* kBackgroundFile = "main_bkg.png";
constexpr const char* kStartNormalFile = "start_button.png";
constexpr const char* kStartHoverFile = "start_button_h.png";
constexpr const char* kExitNormalFile = "exit_button_n.png";
constexpr const char* kExitHoverFile = "exit_button_h.png";

constexpr const char* kUiSection = "UISettings";
constexpr const char* kConfigSection = "Config";
constexpr const char* kAutoUpgradeKey = "autoupgrade";

// Arial bold; Liberation Sans has the same metrics, WenQuanYi Micro Hei supplies Chinese.
QFont windowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kFontPixelSize);
    font.setWeight(QFont::Bold);
    return font;
}

// A missing or unreadable file yields a null image rather than an error.
QImage loadImage(const std::string& folder, const char* name) {
    QImage image;
    image.load(QString::fromStdString(fimbrel::FindPackageFile(folder, name)), "PNG");
    return image;
}

}  // namespace

CFimbrelDlg::CFimbrelDlg(const fimbrel::FimbrelEnvironment& env, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      env_(env),
      run_(env.hid, env.timing, env.progressSink, *this) {
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted; no background erase
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    // Each timeout advances the displayed progress by one quarter percent. A full bar therefore
    // takes at least 400 × 16 ms = 6.4 s, however fast the run finishes.
    progressTimer_.setInterval(fimbrel::ProgressAnimator::kTickMs);
    progressTimer_.setTimerType(Qt::PreciseTimer);
    connect(&progressTimer_, &QTimer::timeout, this, &CFimbrelDlg::onProgressTimer);
    // This runs last, once run_ and the timer are set up, because in silent mode it starts the
    // upgrade straight away.
    initialise();
}

CFimbrelDlg::~CFimbrelDlg() {
    // The worker reports to this window; it must be gone before the window is.
    endRun();
}

int CFimbrelDlg::endRun() {
    // The stop request comes before the wait, so a busy worker is told to end rather than waited
    // out.
    run_.requestStop();
    run_.waitForWorker();
    // A close requested by the run wins. Otherwise the run's own code is returned, for example for
    // an upgrade abandoned by closing the window.
    return closedByRun_ ? exitCode_ : run_.result();
}

std::string CFimbrelDlg::settingsPath() const {
    return fimbrel::FindPackageFile(env_.workFolder, fimbrel::kSettingsFileName);
}

void CFimbrelDlg::initialise() {
    setWindowIcon(QApplication::windowIcon());

    // Settings are read once here; only the autoupgrade key is read again later, on each device
    // arrival.
    const fimbrel::IniFile ini = fimbrel::IniFile::Load(settingsPath());
    const fimbrel::UpgradeSettings settings = fimbrel::LoadUpgradeSettings(ini);
    title_ = QString::fromStdString(settings.title);
    run_.setWorkFolder(env_.workFolder);
    run_.setSettings(settings);
    run_.setStatusText(settings.statusText);
    run_.setAutomatic(settings.automatic);

    // Without a background image the window keeps this 400 × 300 template size and wherever the
    // window manager places it. With one, it takes the image's size and is centred on the primary
    // screen's available area.
    resize(kTemplateWidth, kTemplateHeight);
    loadImages();
    if (!background_.isNull()) {
        setFixedSize(background_.size());
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(0, 0), background_.size());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }

    // The settings file is taken as the sign that a package was unpacked; without it every run is
    // blocked.
    const bool settingsFound = QFileInfo::exists(QString::fromStdString(settingsPath()));
    if (fimbrel::selectsSilentMode(env_.arguments)) {
        silent_ = true;
        run_.setSilent(true);
        if (!settingsFound) {
            // No package, or one that could not be unpacked: nothing to upgrade with.
            run_.setStatusText(kBlockedText);
            // This is queued, so the window closes once the event loop runs, and endRun then
            // returns kResultNotFound rather than the run's result.
            closeRequested(fimbrel::kResultNotFound);
            return;
        }
        StartUpgrade();
        return;  // a silent run watches no device arrivals
    }
    if (!settingsFound) {
        run_.setStatusText(kBlockedText);
        // While busy, presses on either button fall through to a window move, so neither button
        // responds.
        run_.setBusy(true);  // blocked for the life of the window
    }
    // Arrivals are watched only outside silent mode. The monitor is a child of the window and is
    // deleted with it.
    if (env_.watchDeviceArrivals) {
        arrivals_ = new fimbrel::DeviceArrivalMonitor(this);
        connect(arrivals_, &fimbrel::DeviceArrivalMonitor::deviceArrived, this,
                &CFimbrelDlg::onDeviceArrived);
    }
}

void CFimbrelDlg::loadImages() {
    background_ = loadImage(env_.workFolder, kBackgroundFile);
    startNormal_ = loadImage(env_.workFolder, kStartNormalFile);
    startHoverImage_ = loadImage(env_.workFolder, kStartHoverFile);
    exitNormal_ = loadImage(env_.workFolder, kExitNormalFile);
    exitHoverImage_ = loadImage(env_.workFolder, kExitHoverFile);
}

QString CFimbrelDlg::statusText() const { return QString::fromStdString(run_.statusText()); }

QRect CFimbrelDlg::startButtonRect() const {
    return layout::startButtonRect(width(), startNormal_.size());
}

QRect CFimbrelDlg::exitButtonRect() const {
    if (exitNormal_.isNull() || exitHoverImage_.isNull()) return {};
    return layout::exitButtonRect(width(), exitNormal_.size());
}

void CFimbrelDlg::StartUpgrade() {
    // Resetting before the run starts keeps an earlier run's bar from showing.
    animator_.reset();
    progressTimer_.start();
    run_.startUpgrade();
    update();
}

void CFimbrelDlg::onProgressTimer() {
    // Worked example: with the run at 50%, ticks raise the displayed value to 201 (one step past 4
    // × 50). They then report Unchanged until the run moves on, and at 400 the timer stops itself.
    switch (animator_.tick(run_.progress())) {
    case fimbrel::ProgressAnimator::Tick::Unchanged: break;
    case fimbrel::ProgressAnimator::Tick::Grew: update(); break;
    case fimbrel::ProgressAnimator::Tick::Finished:
        progressTimer_.stop();
        update();
        break;
    }
}

void CFimbrelDlg::onDeviceArrived() {
    // An arrival is ignored when arrivalIsOutsideSettleTime rejects the gap since the run's last
    // verification.
    const auto now = static_cast<int64_t>(env_.timing.nowMs());
    if (!fimbrel::arrivalIsOutsideSettleTime(now, static_cast<int64_t>(run_.lastVerificationMs())))
        return;
    // The autoupgrade key is read fresh on each arrival, so it also replaces the automatic=false
    // that a Start click sets. Only a value of exactly 1 enables it; any other value disables it.
    const fimbrel::IniFile ini = fimbrel::IniFile::Load(settingsPath());
    run_.setAutomatic(ini.readInt(kConfigSection, kAutoUpgradeKey) == 1);
    // A busy run, including a window blocked by a missing package, is never started from here.
    if (run_.automatic() && !run_.busy()) StartUpgrade();
}

QImage CFimbrelDlg::renderFrame() const {
    // The frame is filled black first, so areas the skin leaves uncovered are painted too, as
    // WA_OpaquePaintEvent requires.
    QImage frame(size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::black);
    QPainter p(&frame);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int w = width();

    if (!background_.isNull()) p.drawImage(rect(), background_);
    if (!startNormal_.isNull()) {
        // The hover image is used only if it loaded; otherwise the normal image stays.
        const QImage& image = startHover_ && !startHoverImage_.isNull() ? startHoverImage_
                                                                        : startNormal_;
        p.drawImage(startButtonRect(), image);
    }
    // exitButtonRect is empty unless both exit images loaded, so the exit button is drawn and
    // clickable only as a pair.
    if (const QRect exitRect = exitButtonRect(); !exitRect.isEmpty())
        p.drawImage(exitRect, exitHover_ ? exitHoverImage_ : exitNormal_);
    // The bar appears only once the run reports progress above zero, but its width follows the
    // animated value, not the run's.
    if (run_.progress() > 0)
        p.fillRect(layout::progressBarRect(w, animator_.displayed()), kProgressColour);

    p.setFont(windowFont());
    const QFontMetrics metrics(p.font());
    const QRect titleRect = layout::titleRect();
    p.setPen(kTitleColour);
    // Texts too wide for their boxes are cut at a word boundary with an ellipsis. The title box is
    // 200 px wide; the status box is the window width less 100, which is 300 px at 400.
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fimbrel::elideAtWord(title_, metrics, titleRect.width()));
    const QRect statusRect = layout::statusRect(w);
    p.setPen(kStatusColour);
    p.drawText(statusRect, Qt::AlignCenter | Qt::TextSingleLine,
               fimbrel::elideAtWord(statusText(), metrics, statusRect.width()));
    return frame;
}

void CFimbrelDlg::paintEvent(QPaintEvent*) {
    const QImage frame = renderFrame();
    QPainter(this).drawImage(0, 0, frame);
}

void CFimbrelDlg::setHover(bool start, bool exit) {
    // This repaints only when a hover state actually changes, not on every mouse move.
    if (start == startHover_ && exit == exitHover_) return;
    startHover_ = start;
    exitHover_ = exit;
    update();
}

void CFimbrelDlg::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    setHover(startButtonRect().contains(at), exitButtonRect().contains(at));
}

void CFimbrelDlg::leaveEvent(QEvent*) { setHover(false, false); }

void CFimbrelDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    // Buttons react only while no run is busy. The Start press sets busy itself before starting,
    // so a second click cannot start another run.
    if (!run_.busy() && startButtonRect().contains(at)) {
        run_.setBusy(true);
        run_.setAutomatic(false);  // a run started by hand never checks the version
        StartUpgrade();
        return;
    }
    if (!run_.busy() && exitButtonRect().contains(at)) {
        close();
        return;
    }
    // Any other press, or any press while busy, hands the frameless window to the window manager
    // to drag.
    emit moveRequested();
    if (QWindow* window = windowHandle()) window->startSystemMove();
}

void CFimbrelDlg::statusChanged() {
    // This is called on the worker thread, so the repaint is queued to the window's thread;
    // qOverload picks the parameterless update().
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void CFimbrelDlg::stopProgressTimer() {
    // This is queued as well, so the timer is stopped on the thread that owns it.
    QMetaObject::invokeMethod(
        this, [this] { progressTimer_.stop(); }, Qt::QueuedConnection);
}

void CFimbrelDlg::closeRequested(int resultCode) {
    QMetaObject::invokeMethod(
        this,
        [this, resultCode] {
            // The code is recorded before close(), so that endRun, whether called from the
            // destructor or by the caller, returns this code.
            exitCode_ = resultCode;
            closedByRun_ = true;
            close();
        },
        Qt::QueuedConnection);
}
