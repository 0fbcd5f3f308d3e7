#pragma once

// The sender of the transport: one thread of its own sends the downloads queued to it through
// the transport, strictly in the order queued, each whole, with the protocol's pauses and
// read-backs. The main thread never waits for the keyboard: it builds each download's reports
// from the store (DownloadPlan) and queues them.
//
// The newest state wins: a queued download that has not started is dropped when a newer one for
// the same image of the keyboard (sameKeyboardImage) is queued; the newer goes to the end of the
// queue, so the keyboard ends on what was queued last. A download that has started always
// completes (or is stopped by finish()).
//
// Threads: enqueue, waitUntilIdle, finish and the destructor are called from one owning thread.
// `finished` runs on the sender thread, once per download sent, in queue order; it must only hand
// its result over (it may not call back into the queue).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Helper/DownloadPlan.h"
#include "SQLite/DownloadRecord.h"

class DeviceComm;

namespace korvelin {

class DownloadQueue {
public:
    using Ticket = std::uint64_t;

    struct Result {
        Ticket ticket = 0;
        DownloadRecord record;
        // Every transfer of the download happened. False when one was lost (the keyboard went
        // away or refused a transfer) or finish() stopped it part-way.
        bool delivered = false;
    };

    struct Queued {
        Ticket ticket = 0;
        // The download it replaced, which will not be sent and has no result.
        std::optional<Ticket> replaced;
    };

    // `comm` must outlive the queue.
    DownloadQueue(DeviceComm& comm, std::function<void(const Result&)> finished);
    // finish(kQuitWait), then ends the thread.
    ~DownloadQueue();

    DownloadQueue(const DownloadQueue&) = delete;
    DownloadQueue& operator=(const DownloadQueue&) = delete;

    // The longest a quit waits for the queue before it stops what is left.
    static constexpr std::chrono::milliseconds kQuitWait{2000};

    // Queues `plan` as the newest download of `record`'s image. After finish() nothing is
    // queued: the result is std::nullopt and the caller keeps the download as not delivered.
    std::optional<Queued> enqueue(DownloadRecord record, DownloadPlan plan);

    // Blocks until nothing is queued or being sent, at most `timeout`. True when idle. The
    // results of what was sent have been handed to `finished` by then. Waits in vain while held.
    bool waitUntilIdle(std::chrono::milliseconds timeout);

    // Whether nothing is queued or being sent.
    bool idle() const;

    // While held, the sender starts no further download (the one in progress completes), so
    // that what is queued meanwhile is sent as one batch: a download queued twice in a batch is
    // sent once, whatever the sender's speed. release() lets it go on; finish() releases too.
    void hold();
    void release();

    // Takes back the downloads queued that have not started (the keyboard went away): they
    // will not be sent and have no result. Their tickets, oldest first.
    std::vector<Ticket> takeQueued();

    // Ends the queue: waits up to `timeout` for it to empty; then the download in progress
    // stops before its next transfer (its result says not delivered) and the downloads still
    // queued are dropped. Returns the records of the dropped ones, oldest first. Later calls
    // return nothing.
    std::vector<DownloadRecord> finish(std::chrono::milliseconds timeout);
    // Whether finish() ran out of time: the download under way stops before its next transfer.
    bool stopping() const;

private:
    struct Entry {
        Ticket ticket;
        DownloadRecord record;
        DownloadPlan plan;
    };

    void run();

    DeviceComm& comm_;
    std::function<void(const Result&)> finished_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;  // the sender: work queued, or the end
    std::condition_variable idle_;  // the owner: the queue became idle
    std::deque<Entry> queue_;
    bool sending_ = false;
    bool held_ = false;
    bool ending_ = false;       // no more enqueues; the sender ends once the queue is empty
    bool stopSending_ = false;  // the download in progress stops before its next transfer
    Ticket nextTicket_ = 1;
    std::thread thread_;
};

}  // namespace korvelin
