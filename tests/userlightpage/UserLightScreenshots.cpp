// Renders the user lighting page with a painted scheme and a selection band being dragged into
// a PNG file for the documentation. Runs the whole application content on the virtual keyboard,
// driven through its widgets. Usage: userlight_screenshots OUTPUT_FILE [en|zh|zh-tw] [question]
// (offscreen or under an X server); with "question" the page shows instead the question asked
// when a scheme is added while painting waits to be applied.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "Catalogue/KeyCode.h"
#include "ScreenshotWindow.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"
#include "View/KeyboardVIew/control/ColorPresetBar.h"
#include "View/KeyboardVIew/control/KeyboardUserLightView.h"
#include "View/MainView/MainWindowController.h"
#include "VirtualConfigKeyboard.h"

namespace {

constexpr int kSettleMs = 200;

void send(QWidget* widget, QEvent::Type type, QPointF local, Qt::MouseButton button,
          Qt::MouseButtons held) {
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class Painter {
public:
    explicit Painter(KeyboardViewUserLight& page) : page_(page) {}

    QPointF centreOf(int code) const {
        const int index = KB_108K_SuperKeyCodeMap().at(code).layout_index;
        return picture().keyRectInView(index).center();
    }
    // Marks the keys the band from one key's centre to another's touches.
    void band(int fromCode, int toCode, QPointF nudge = {}) {
        press(centreOf(fromCode));
        drag(centreOf(toCode) + nudge);
        release(centreOf(toCode) + nudge);
    }
    void click(int code) {
        press(centreOf(code));
        release(centreOf(code));
    }
    void press(QPointF p) {
        send(&picture(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    }
    void drag(QPointF p) { send(&picture(), QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
    void release(QPointF p) {
        send(&picture(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    }
    void preset(int index) { page_.colorButtonAction(KeyboardViewUserLight::kColorSwatchTag + index); }

private:
    KeyboardUserLightView& picture() const { return *page_.userlight_keyboardctrl; }
    KeyboardViewUserLight& page_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2 || argc > 4) {
        std::cerr << "usage: userlight_screenshots OUTPUT_FILE [en|zh|zh-tw] [question]\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString language = argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    const bool question = argc == 4 && QString::fromLocal8Bit(argv[3]) == QLatin1String("question");
    QDir().mkpath(QFileInfo(out).absolutePath());
    ScreenshotWindow scene;
    MainWindowController& window = scene.window;
    KeyboardViewController& controller = scene.controller();
    if (!scene.waitForConnection()) {
        return 1;
    }
    scene.useLanguage(language);
    controller.keyboard_connect->click();
    controller.userlight_btn->click();
    KeyboardViewUserLight& page = controller.userLightPage();
    for (int i = 0; i < 3; ++i) {
        page.userlight_btn_add->click();
    }
    page.setUserLightTableSelect(1);

    // A scheme: the function row in a rainbow, the letter block cyan, WASD red, arrows white.
    constexpr int kF1 = 0x3A, kF4 = 0x3D, kF5 = 0x3E, kF8 = 0x41, kF9 = 0x42, kF12 = 0x45;
    constexpr int kQ = 0x14, kP = 0x13, kZ = 0x1D, kSlash = 0x38;
    constexpr int kW = 0x1A, kA = 0x04, kD = 0x07;
    constexpr int kLeft = 0x50, kRight = 0x4F, kUp = 0x52;
    constexpr int kEsc = 0x29, kGrave = 0x35, kBackspace = 0x2A;
    Painter paint(page);
    paint.band(kQ, kSlash, {0, 4});
    paint.preset(6);  // cyan
    paint.band(kF1, kF4, {0, 4});
    paint.preset(1);
    paint.band(kF5, kF8, {0, 4});
    paint.preset(10);
    paint.band(kF9, kF12, {0, 4});
    paint.preset(8);
    paint.band(kGrave, kBackspace, {0, 4});
    paint.preset(3);
    paint.click(kEsc);
    paint.preset(13);
    paint.band(kLeft, kRight, {0, -4});
    paint.preset(13);
    paint.click(kUp);
    paint.preset(13);
    paint.click(kW);
    paint.preset(1);
    paint.band(kA, kD, {0, 4});
    paint.preset(1);
    page.applyUserLightKeyColor();

    if (question) {
        // Escape painted blue and not applied, then a new scheme asked for.
        paint.click(kEsc);
        paint.preset(4);
        page.userlight_btn_add->click();
        QTest::qWait(kSettleMs);
        return ScreenshotWindow::save(scene.grabWithAlert(), out) ? 0 : 1;
    }

    // A band being dragged over the lower letter rows, the button still held.
    paint.press(paint.centreOf(kZ) + QPointF(-6, 10));
    paint.drag(paint.centreOf(kP) + QPointF(30, 16));
    QTest::qWait(kSettleMs);
    return ScreenshotWindow::save(window.grab(), out) ? 0 : 1;
}
