/*
 * Turns the quit signals into a call to QCoreApplication::quit through a socket pair. The handler
 * only writes one byte, and a QSocketNotifier on the other end runs the quit on the event loop's
 * thread.
 */
#include "QuitOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace fimbrel {

namespace {

constexpr std::array kQuitSignals{SIGINT, SIGTERM, SIGHUP};
// [0] is written by the handler, [1] is watched by the event loop.
int gSignalPipe[2] = {-1, -1};

void onQuitSignal(int) {
    const char byte = 1;
    // write is async-signal-safe, which is why the handler does nothing else.
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[0], &byte, 1);
}

void setHandlers(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : kQuitSignals) sigaction(signal, &action, nullptr);
}

}  // namespace

QuitOnSignal::QuitOnSignal(QObject* parent) : QObject(parent) {
    // If the pair cannot be made, no handlers are installed and the signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(gSignalPipe[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitOnSignal::onSignal);
    setHandlers(onQuitSignal);
}

QuitOnSignal::~QuitOnSignal() {
    if (!notifier_) return;
    // Defaults are restored before the sockets close, so a late signal cannot write to a closed
    // descriptor.
    setHandlers(SIG_DFL);
    notifier_.reset();
    ::close(gSignalPipe[0]);
    ::close(gSignalPipe[1]);
    gSignalPipe[0] = gSignalPipe[1] = -1;
}

void QuitOnSignal::onSignal() {
    char byte = 0;
    [[maybe_unused]] const ssize_t got = ::read(gSignalPipe[1], &byte, 1);
    QCoreApplication::quit();
}

}  // namespace fimbrel
