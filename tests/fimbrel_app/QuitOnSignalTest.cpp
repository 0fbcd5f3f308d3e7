// A termination signal ends the event loop in order instead of killing the process.
#include "QuitOnSignal.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(QuitOnSignal, TerminationSignalsEndTheEventLoop) {
    constexpr int kNotQuit = 7;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const fimbrel::QuitOnSignal quitOnSignal;
        QTimer::singleShot(0, [signal] { std::raise(signal); });
        QTimer guard;  // ends a loop the signal failed to end, so the failure is reported
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(kNotQuit); });
        guard.start(10000);
        EXPECT_EQ(QCoreApplication::exec(), 0) << signal;
    }
}

}  // namespace
