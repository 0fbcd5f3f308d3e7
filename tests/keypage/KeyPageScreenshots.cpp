// Renders the key page with a few remapped keys and the custom-function window into PNG files
// for the documentation. Runs the whole application content on the virtual keyboard, driven
// through its widgets. Usage: keypage_screenshots OUTPUT_DIR (run under an X server, e.g.
// xvfb-run, so that the screen grab includes the tool-tip window).

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "Helper/CallBackFunctions.h"
#include "Language/LanguageText.h"
#include "SQLite/DeviceSQLite.h"
#include "ScreenshotWindow.h"
#include "View/KeyboardVIew/CustomKeyViewController.h"
#include "View/KeyboardVIew/CustomMenu/KeyMenuWindowController.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/control/CustomKeyFuncView.h"
#include "View/KeyboardVIew/control/KeyboardView.h"
#include "View/KeyboardVIew/control/SelectButton.h"
#include "View/MainView/CustomKeyWindowController.h"
#include "View/MainView/MainWindowController.h"
#include "VirtualConfigKeyboard.h"

namespace {

constexpr int kSettleMs = 200;

void send(QWidget* widget, QEvent::Type type, QPointF local, Qt::MouseButton button) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button)
                                                                   : Qt::MouseButtons();
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void click(QWidget* widget, QPointF local) {
    send(widget, QEvent::MouseMove, local, Qt::NoButton);
    send(widget, QEvent::MouseButtonPress, local, Qt::LeftButton);
    send(widget, QEvent::MouseButtonRelease, local, Qt::LeftButton);
}

class Driver {
public:
    explicit Driver(KeyboardViewController& page) : page_(page) {}

    void clickKey(int layoutIndex) {
        KeyboardView* picture = page_.keyPage().customkey_keyboardctrl;
        click(picture, picture->keyRectInView(layoutIndex).center());
    }
    void menu(MenuItem* (KeyMenuWindowController::*row)() const) {
        click((page_.keyPage().keyboardKeyMenu->*row)(), QPointF(5, 5));
    }
    // Clicks a picker cell; then the pointer moves on, so the picker loses its hovered cell.
    void pick(int cell) {
        const KeyFuncView* item = page_.keyPage().customkey_funcctrl->cell(cell);
        click(item->owner(), QPointF(item->geometry().topLeft()) + QPointF(4, 4));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(item->owner(), &leave);
    }
    CustomKeyViewController* openCustom(int layoutIndex) {
        clickKey(layoutIndex);
        menu(&KeyMenuWindowController::menuitem_customkey);
        return page_.keyPage().customKeyWindow->contentViewController();
    }

private:
    KeyboardViewController& page_;
};

bool save(const QPixmap& pixmap, const QString& path) {
    if (!pixmap.save(path)) {
        std::cerr << "cannot write " << path.toStdString() << '\n';
        return false;
    }
    std::cout << "wrote " << path.toStdString() << '\n';
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2 && !(argc == 3 && std::strcmp(argv[2], "zh") == 0)) {
        std::cerr << "usage: keypage_screenshots OUTPUT_DIR [zh]\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // "zh": the interface in Simplified Chinese, the files named with "-zh".
    const bool chinese = argc == 3;
    const QString suffix = chinese ? QStringLiteral("-zh.png") : QStringLiteral(".png");
    QDir().mkpath(out);
    ScreenshotWindow scene;
    MainWindowController& window = scene.window;
    KeyboardViewController& page = scene.controller();
    if (!scene.waitForConnection()) {
        return 1;
    }
    page.keyboard_connect->click();
    if (chinese) {
        setCurLanguage(kLanguageSimplifiedChinese);
        page.LanguageSwicth();
    }
    if (page.core().store()->addMacroProfile("Signature") <= 0) {
        return 1;
    }
    page.keyPage().customkey_btn_add->click();
    page.keyPage().customkey_btn_add->click();
    page.keyPage().customkey_keyprofile->selectRowIndex(0);

    Driver drive(page);
    constexpr int kCapsLock = 43, kF1 = 1, kF2 = 2, kF6 = 6, kTab = 28, kQ = 29;
    constexpr int kCellLeftCtrl = 94, kCellEsc = 0;
    drive.clickKey(kCapsLock);
    drive.pick(kCellLeftCtrl);
    drive.clickKey(kTab);
    drive.pick(kCellEsc);
    drive.clickKey(kF1);
    drive.menu(&KeyMenuWindowController::menuitem_diablekey);
    CustomKeyViewController* custom = drive.openCustom(kF2);
    custom->ResetFunctionType(4);  // Multimedia
    custom->keyfunc_combox->setCurrentIndex(0);
    custom->key_savedatabtn->click();
    custom = drive.openCustom(kQ);
    custom->ResetFunctionType(3);  // Macro
    custom->key_savedatabtn->click();
    QTest::qWait(kSettleMs);

    // Leave Caps Lock selected with its menu closed, and the mouse over Q for the tool-tip of
    // a macro assignment.
    drive.clickKey(kCapsLock);
    page.keyPage().keyboardKeyMenu->hide();
    KeyboardView* picture = page.keyPage().customkey_keyboardctrl;
    // The pointer itself moves there, so the window system's own enter and move events agree.
    QCursor::setPos(picture->mapToGlobal(QPointF(1, 1)).toPoint());
    QTest::qWait(kSettleMs);
    QCursor::setPos(picture->mapToGlobal(picture->keyRectInView(kQ).center()).toPoint());
    QTest::qWait(kSettleMs);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = window.frameGeometry();
    QPixmap keyPage = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (keyPage.isNull() || QGuiApplication::platformName() == QLatin1String("offscreen")) {
        keyPage = window.grab();
    }
    if (!save(keyPage, out + QStringLiteral("/korvelin-key-page") + suffix)) {
        return 1;
    }

    // The custom-function window with a captured combination.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(picture, &leave);
    custom = drive.openCustom(kF6);
    custom->ResetFunctionType(1);  // Keyboard Function
    pressedFlags = {224, 225};
    pressedNormalKey = {23};
    custom->fillBindInput();
    QTest::qWait(kSettleMs);
    if (!save(page.keyPage().customKeyWindow->grab(),
              out + QStringLiteral("/korvelin-custom-function") + suffix)) {
        return 1;
    }
    custom = nullptr;
    page.keyPage().customKeyWindow->close();
    return 0;
}
