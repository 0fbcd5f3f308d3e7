// Renders the home view with the message for a keyboard that is plugged in but may not be
// opened, in English and in Simplified Chinese, for the documentation. The keyboard is found in
// a fake sysfs tree whose node has mode 000; the node check reads the mode as an ordinary user's
// open() would meet it (the program may run as root, who opens any node). Usage:
// access_screenshots OUTPUT_DIR (offscreen or under an X server).

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "Helper/HIDDevice.h"
#include "Helper/KeyboardAccess.h"
#include "Language/LanguageText.h"
#include "ScreenshotWindow.h"
#include "View/KeyboardVIew/KeyboardViewController.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSettleMs = 200;

bool writeFile(const fs::path& path, const std::string& text) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out);
}

// The keyboard's configuration node as hidraw3, readable by root only.
bool makeTree(const fs::path& root, KeyboardAccessRoots& roots) {
    roots.sysfs = root / "sys";
    roots.dev = root / "dev";
    roots.ruleDirs = {root / "rules.d"};
    const fs::path entry = roots.sysfs / "class" / "hidraw" / "hidraw3";
    return writeFile(entry / "device" / "uevent", "HID_ID=0003:000005AC:00000256\n") &&
           writeFile(entry / "uevent", "DEVNAME=hidraw3\n") && writeFile(roots.dev / "hidraw3", "") &&
           ::chmod((roots.dev / "hidraw3").c_str(), 0) == 0;
}

// What open() for reading and writing meets as a user who is neither owner nor in the group.
int modeCheck(const fs::path& node) {
    struct stat info {};
    if (::stat(node.c_str(), &info) != 0) return errno;
    return (info.st_mode & S_IROTH) && (info.st_mode & S_IWOTH) ? 0 : EACCES;
}

bool shoot(ScreenshotWindow& shot, int language, const QString& path) {
    setCurLanguage(language);
    shot.controller().checkKeyboardAccess();
    QTest::qWait(kSettleMs);
    const QPixmap picture = shot.window.grab();
    if (picture.isNull() || !picture.save(path)) {
        std::cerr << "cannot write " << path.toStdString() << '\n';
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: access_screenshots OUTPUT_DIR\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir tree;
    KeyboardAccessRoots roots;
    if (!tree.isValid() || !makeTree(tree.path().toStdString(), roots)) {
        std::cerr << "cannot build the fake device tree\n";
        return 1;
    }

    ScreenshotWindow shot(false);
    KeyboardAccessSetup setup;
    setup.probe = [roots] { return scanKeyboardAccess(vendor_id, product_id, roots, modeCheck); };
    setup.runner = [](const QString&, const QStringList&, std::function<void(int)>) {};
    shot.controller().setKeyboardAccessSetup(std::move(setup));

    const bool written =
        shoot(shot, kLanguageEnglish, out.filePath("korvelin-home-access.png")) &&
        shoot(shot, kLanguageSimplifiedChinese, out.filePath("korvelin-home-access-zh.png"));
    return written ? 0 : 1;
}
