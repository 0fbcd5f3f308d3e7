#pragma once
// The upgrade tool's application object: unpacks the package carried by the executable into the
// working folder, runs the upgrade window until it closes, and removes the working folder again.
#include <QStringList>

#include <string>

class CFimbrelApp {
public:
    // arguments excludes the program name. executablePath is the file that carries the package.
    CFimbrelApp(QStringList arguments, std::string executablePath);

    // Runs the tool; returns the process exit code: in silent mode the run's result code
    // (0 on success), else 0. A --report-log file that cannot be opened ends it at once with
    // 2 and one line on stderr, before the working folder or the keyboard is touched.
    // A QApplication must exist.
    int InitInstance();

private:
    QStringList arguments_;
    std::string executablePath_;
};
