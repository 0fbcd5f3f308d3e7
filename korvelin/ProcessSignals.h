#pragma once

// The signals Korvelin acts on, caught from the first line of main: SIGINT, SIGTERM and SIGHUP
// end the program as its Quit does, SIGUSR1 and SIGUSR2 unplug and plug in the virtual keyboard.
// The handlers only note the signal (and start the quit's grace time, Helper/QuitGrace.h); the
// main thread acts on it once its event loop watches them. A quit signal taken before that ends
// the process at once with status 0: nothing has reached the keyboard by then.

#include <functional>

class QObject;
class QSocketNotifier;

namespace processsignals {

// Catches the signals. Call first in main, before anything else runs. False when they cannot be
// caught (the signals then act as by default); says why on the standard error.
bool install();

// Whether `signal` asks the program to end.
bool isQuitSignal(int signal);

// Hands the signals to the event loop: `act(signal)` runs on the calling (main) thread for each
// signal taken, those taken since install() first, in order. Returns the notifier (owned by
// `owner`), or nullptr when install() failed.
QSocketNotifier* watch(QObject* owner, std::function<void(int)> act);

}  // namespace processsignals
