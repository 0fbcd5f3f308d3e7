#pragma once

// How long the main thread is busy in one go: a 1 ms timer on the thread's event loop notes
// the longest stretch between two of its firings (and from start() to the first firing, and
// from the last firing to stop(), so work done outside the event loop counts too). A stretch
// includes up to the timer's own 1 ms period.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

class EventLoopProbe {
public:
    EventLoopProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kPeriodMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { note(); });
    }

    void start() {
        longestNs_ = 0;
        clock_.start();
        lastNs_ = 0;
        timer_.start();
    }
    void stop() {
        note();
        timer_.stop();
    }
    double longestMs() const { return static_cast<double>(longestNs_) / 1e6; }
    double elapsedMs() const { return static_cast<double>(lastNs_) / 1e6; }

private:
    static constexpr int kPeriodMs = 1;

    void note() {
        const qint64 now = clock_.nsecsElapsed();
        longestNs_ = std::max(longestNs_, now - lastNs_);
        lastNs_ = now;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 longestNs_ = 0;
};
