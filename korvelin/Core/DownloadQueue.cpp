/*
 * Runs one sender thread that takes queued downloads one at a time and sends them, while the
 * owning thread only queues, waits and ends. One mutex guards the queue and the flags. wake_
 * rouses the sender, and idle_ tells waiters that the queue and the send in progress have both
 * gone. The thread starts in the constructor and is joined after finish.
 */
#include "Core/DownloadQueue.h"

#include <algorithm>

#include "Helper/DeviceComm.h"

namespace korvelin {

DownloadQueue::DownloadQueue(DeviceComm& comm, std::function<void(const Result&)> finished)
    : comm_(comm), finished_(std::move(finished)), thread_([this] { run(); }) {}

DownloadQueue::~DownloadQueue() {
    finish(kQuitWait);
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::optional<DownloadQueue::Queued> DownloadQueue::enqueue(DownloadRecord record, DownloadPlan plan) {
    Queued queued;
    {
        std::lock_guard lock(mutex_);
        if (ending_) {
            return std::nullopt;
        }
        // A download for the same image that has not started is dropped, and the newer one goes to
        // the back. Example: with [A(1, image X), B(2, image Y)], queuing X again leaves [B(2),
        // X(3)] and reports 1 as replaced.
        const auto older = std::find_if(queue_.begin(), queue_.end(), [&](const Entry& e) {
            return sameKeyboardImage(e.record, record);
        });
        if (older != queue_.end()) {
            queued.replaced = older->ticket;
            queue_.erase(older);
        }
        queued.ticket = nextTicket_++;
        queue_.push_back({queued.ticket, record, std::move(plan)});
    }
    wake_.notify_one();
    return queued;
}

bool DownloadQueue::idle() const {
    std::lock_guard lock(mutex_);
    return queue_.empty() && !sending_;
}

void DownloadQueue::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void DownloadQueue::release() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    wake_.notify_one();
}

bool DownloadQueue::waitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return queue_.empty() && !sending_; });
}

std::vector<DownloadQueue::Ticket> DownloadQueue::takeQueued() {
    std::vector<Ticket> taken;
    {
        std::lock_guard lock(mutex_);
        for (const Entry& entry : queue_) {
            taken.push_back(entry.ticket);
        }
        queue_.clear();
        // While a download is being sent, the end of that send notifies idle_ instead, so waiters
        // wake only when nothing is left.
        if (!sending_) {
            idle_.notify_all();
        }
    }
    return taken;
}

bool DownloadQueue::stopping() const {
    std::lock_guard lock(mutex_);
    return stopSending_;
}

std::vector<DownloadRecord> DownloadQueue::finish(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (ending_) {
        return {};
    }
    ending_ = true;
    held_ = false;
    wake_.notify_one();
    std::vector<DownloadRecord> dropped;
    // Because ending_ is set first, the sender drains the queue. Only if the queue does not empty
    // in time are the rest dropped and the current send told to stop, and the call still waits for
    // that send to end.
    if (!idle_.wait_for(lock, timeout, [this] { return queue_.empty() && !sending_; })) {
        stopSending_ = true;
        for (const Entry& entry : queue_) {
            dropped.push_back(entry.record);
        }
        queue_.clear();
        idle_.wait(lock, [this] { return !sending_; });
    }
    return dropped;
}

void DownloadQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return (!queue_.empty() && !held_) || ending_; });
        // After waking, an empty queue can only mean ending_ was set, so the thread returns.
        if (queue_.empty()) {
            return;  // ending, and nothing left
        }
        Entry entry = std::move(queue_.front());
        queue_.pop_front();
        sending_ = true;
        // The lock is released for the send and the callback, so enqueue, hold and finish are not
        // blocked by the transport. sending_ keeps the queue from looking idle meanwhile.
        lock.unlock();

        const bool delivered = sendDownloadPlan(comm_, entry.plan, [this] {
            std::lock_guard stopLock(mutex_);
            return stopSending_;
        });
        finished_(Result{entry.ticket, entry.record, delivered});

        lock.lock();
        sending_ = false;
        if (queue_.empty()) {
            idle_.notify_all();
        }
    }
}

}  // namespace korvelin
