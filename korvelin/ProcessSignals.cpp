#include "ProcessSignals.h"

#include <QObject>
#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

#include "Helper/QuitGrace.h"

#include <fcntl.h>
#include <unistd.h>

namespace processsignals {

namespace {

constexpr std::array kQuitSignals{SIGINT, SIGTERM, SIGHUP};
constexpr std::array kPlugSignals{SIGUSR1, SIGUSR2};
// Status of a process ended by a quit signal before its window could close.
constexpr int kEarlyQuitStatus = 0;

// [0] is read by the main thread, [1] written by the handler: one byte per signal, its number.
int gSignalPipe[2] = {-1, -1};
// Set once the event loop reads the pipe.
std::atomic<bool> gWatched{false};
static_assert(std::atomic<bool>::is_always_lock_free, "used from a signal handler");

void noteSignal(int signal) {
    const int savedErrno = errno;
    if (isQuitSignal(signal)) {
        startQuitGrace();
        if (!gWatched.load()) {
            ::_exit(kEarlyQuitStatus);
        }
    }
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &number, 1);
    errno = savedErrno;
}

}  // namespace

bool install() {
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::cerr << "korvelin: signals are not caught: " << std::strerror(errno) << '\n';
        return false;
    }
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // The quit signals last: once they are caught, every signal is.
    for (int signal : kPlugSignals) ::sigaction(signal, &action, nullptr);
    for (int signal : kQuitSignals) ::sigaction(signal, &action, nullptr);
    return true;
}

bool isQuitSignal(int signal) {
    for (int quit : kQuitSignals) {
        if (signal == quit) return true;
    }
    return false;
}

QSocketNotifier* watch(QObject* owner, std::function<void(int)> act) {
    if (gSignalPipe[0] < 0) {
        return nullptr;
    }
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [act = std::move(act)] {
        unsigned char number = 0;
        while (::read(gSignalPipe[0], &number, 1) == 1) {
            act(number);
        }
    });
    gWatched.store(true);
    return notifier;
}

}  // namespace processsignals
