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
    // (0 on success), else 0. Before the working folder or the keyboard is touched, it ends at
    // once with one line on stderr: with 1 when there is no home folder, with 75 while another
    // run of this user is under way (whose window a start outside silent mode brings forward),
    // and with 2 when the --report-log file cannot be opened. A QApplication must exist.
    int InitInstance();

private:
    QStringList arguments_;
    std::string executablePath_;
};
