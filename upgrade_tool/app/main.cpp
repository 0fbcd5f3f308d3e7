// fimbrel: the firmware upgrade tool. Its settings, skin and firmware travel in a package
// appended to this executable.
#include "AppIcon.h"
#include "CFimbrelApp.h"

#include <QApplication>

namespace {
constexpr const char* kOwnExecutable = "/proc/self/exe";
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("fimbrel"));
    QApplication::setWindowIcon(fimbrel::appIcon());
    QStringList arguments = QApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    CFimbrelApp fimbrelApp(arguments, kOwnExecutable);
    return fimbrelApp.InitInstance();
}
