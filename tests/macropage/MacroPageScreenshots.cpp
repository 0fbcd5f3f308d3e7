// Renders the macro page with a recorded macro into PNG files for the documentation, once in
// English and once in Simplified Chinese, each also while an event's key is chosen in place and
// while the macro is being recorded again. Runs the
// whole application content on the virtual keyboard, driven through its widgets; keys arrive as the
// window system delivers them and the input clock is set here, so the recorded delays are always the
// same. Usage: macropage_screenshots OUTPUT_DIR (offscreen or under an X server).

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "AppDelegate.h"
#include "Helper/CallBackFunctions.h"
#include "Helper/Keylogger.h"
#include "Helper/KeyloggerScanCodeMap.h"
#include "Language/LanguageText.h"
#include "SQLite/DeviceSQLite.h"
#include "SQLite/SettingKeys.h"
#include "ScreenshotWindow.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewMacro.h"
#include "View/KeyboardVIew/control/TagTextField.h"
#include "View/MainView/MainWindowController.h"
#include "VirtualConfigKeyboard.h"

namespace {

constexpr int kSettleMs = 200;
constexpr int kUsageLeftControl = 0xE0;
constexpr int kUsageC = 0x06;
constexpr int kUsageV = 0x19;

std::int64_t gNow = 1'700'000'000'000;
std::uint64_t gTimestamp = 1000;

void key(QWidget* window, QEvent::Type type, int usage, std::int64_t afterMs) {
    gNow += afterMs;
    QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier,
                    nativeScanCodeForHidUsage(static_cast<std::uint16_t>(usage)).value_or(0), 0, 0);
    event.setTimestamp(++gTimestamp);
    QApplication::sendEvent(window, &event);
}

bool save(const QPixmap& picture, const QString& path) {
    if (picture.isNull() || !picture.save(path)) {
        std::cerr << "cannot write " << path.toStdString() << '\n';
        return false;
    }
    std::cout << "wrote " << path.toStdString() << '\n';
    return true;
}

// One run of the scenario in `language`; the picture of the window goes to `path`.
bool render(int language, const char* firstName, const QString& path) {
    ScreenshotWindow scene;
    MainWindowController& window = scene.window;
    {
        // The language is stored before the keyboard connects in the event loop.
        DeviceSQLite store(KeyboardViewController::kDeviceDBFileName);
        if (!store.updateConfigData(setting::kSettingsProfile, setting::kLanguage,
                                    std::to_string(language))) {
            return false;
        }
    }
    KeyboardViewController& content = scene.controller();
    if (!scene.waitForConnection()) {
        return false;
    }
    content.keyboard_connect->click();
    content.macro_btn->click();
    KeyboardViewMacro& page = content.macroPage();

    for (int i = 0; i < 3; ++i) {
        page.macro_btn_newmacro->click();
    }
    page.renameMacro(0, QString::fromUtf8(firstName));
    page.macro_tableview->selectRowIndex(0);

    // Control+C, then Control+V, with the delays of a person typing.
    page.recorddelay_radiobutton->click();
    page.record_button->click();
    key(&content, QEvent::KeyPress, kUsageLeftControl, 0);
    key(&content, QEvent::KeyPress, kUsageC, 85);
    key(&content, QEvent::KeyRelease, kUsageC, 96);
    key(&content, QEvent::KeyPress, kUsageV, 410);
    key(&content, QEvent::KeyRelease, kUsageV, 88);
    key(&content, QEvent::KeyRelease, kUsageLeftControl, 64);
    page.record_button->click();

    // A left click after the macro, and a delay to insert being typed.
    page.mouseevent_radiobutton->click();
    page.insertevent_button->click();
    page.delayevent_radiobutton->click();
    page.insertevent_edit->setText(QStringLiteral("200"));
    page.record_tableview->selectRowIndex(4);
    page.insertevent_combox->setCurrentIndex(KeyboardViewMacro::kInsertAfter);
    page.typetext_edit->setText(QStringLiteral("Hello, world!"));
    QTest::qWait(kSettleMs);

    if (!save(window.grab(), path)) {
        return false;
    }
    // The key of the C press being chosen in place, with the default delay chosen.
    page.defaultdelay_radiobutton->click();
    page.delaytime_edit->setText(QStringLiteral("50"));
    window.activateWindow();
    page.editRecordItem(2);
    QTest::qWait(kSettleMs);
    QString editingPath = path;
    editingPath.replace(QStringLiteral(".png"), QStringLiteral("-editing.png"));
    if (!save(window.grab(), editingPath)) {
        return false;
    }
    page.recorddelay_radiobutton->click();
    // The same macro being recorded again, after its first key.
    page.record_button->click();
    key(&content, QEvent::KeyPress, kUsageLeftControl, 0);
    QTest::qWait(kSettleMs);
    QString recordingPath = path;
    recordingPath.replace(QStringLiteral(".png"), QStringLiteral("-recording.png"));
    const bool written = save(window.grab(), recordingPath);
    page.record_button->click();
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: macropage_screenshots OUTPUT_DIR\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    AppDelegate::keylogger().scheduleWithRunLoop();
    CallBackFunctions::setClock([] { return gNow; });
    const bool written =
        render(kLanguageEnglish, "Copy and paste", out + QStringLiteral("/macro-page.png")) &&
        render(kLanguageSimplifiedChinese, "复制粘贴", out + QStringLiteral("/macro-page-zh.png"));
    return written ? 0 : 1;
}
