#include <QMetaObject>

#include <algorithm>
#include <iostream>

#include "Core/DownloadQueue.h"
#include "Helper/DeviceComm.h"
#include "Helper/DownloadPlan.h"
#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewSendKeyData.h"
#include "View/KeyboardVIew/KeyboardViewSendLightData.h"
#include "View/KeyboardVIew/KeyboardViewSendMacroData.h"

// The controller's downloads. Each is built here, on the main thread, from the store as it is
// now (the reports in the order the download sequence makes them), and queued to the sender
// thread of the connection, which sends them with the protocol's pauses while the window goes
// on. Without a transport (no keyboard connected in this run) nothing is built.
//
// A download the keyboard did not get whole, because it went away part-way or was away when the
// download was due, is built again from the store and sent when it comes back, so that the
// keyboard never keeps half a change nor misses one. The store records each download from its
// start to its whole end, so that what a run leaves unfinished (it was killed, the keyboard was
// away when it ended) is sent again at the next run's connection.

namespace {

// The short lines that say a change has not reached the keyboard yet.
constexpr int kTextSentOnReturn = 820;
constexpr int kTextNotTaken = 821;
// How long waitForDownloads waits by default.
constexpr std::chrono::milliseconds kSettleWait{10000};

}  // namespace

KeyboardLink KeyboardViewController::keyboardLink() const {
    return KeyboardLink{deviceDB.get(), deviceComm.get()};
}

void KeyboardViewController::downloadKeyTable(std::int64_t profile, std::int64_t layer) {
    trackDownload({DownloadKind::KeyTable, layer}, [profile, layer](const KeyboardLink& link) {
        SendKeyMacroData(link, profile, layer);
    });
}

void KeyboardViewController::downloadMacroTable() {
    trackDownload({DownloadKind::MacroTable, 0},
                  [](const KeyboardLink& link) { SaveMacroToKeyboard(link); });
}

void KeyboardViewController::downloadLightMode() {
    lastLighting_ = 0;
    trackDownload({DownloadKind::LightMode, 0}, [this](const KeyboardLink& link) {
        SendLightModeData(link, currentProfile, link.deviceDB->getLightModeSelectIndex(currentProfile));
    });
}

void KeyboardViewController::downloadUserLightMode() {
    lastLighting_.reset();  // shows whichever per-key colours the keyboard holds
    trackDownload({DownloadKind::UserLightMode, 0},
                  [](const KeyboardLink& link) { SendUserLightModeData(link); });
}

void KeyboardViewController::downloadUserLightColors(std::int64_t userlightId) {
    lastLighting_ = userlightId;
    trackDownload({DownloadKind::UserLightColors, userlightId},
                  [userlightId](const KeyboardLink& link) { SendUserLightLedData(link, userlightId); });
}

void KeyboardViewController::downloadSystemSettings() {
    trackDownload({DownloadKind::SystemSettings, 0}, [](const KeyboardLink& link) {
        SendSystemFunctionData(link, storedGameModeBoxes(*link.deviceDB));
    });
}

void KeyboardViewController::trackDownload(DownloadRecord record, DownloadBuild build) {
    if (!deviceComm || !deviceDB) {
        return;
    }
    const bool present = deviceComm->deviceStatus() != 0;
    if (!present && !keepSkippedDownloads_) {
        return;  // it would send nothing, and carries nothing new
    }
    const std::uint64_t attempt = nextAttempt_++;
    if (!deviceDB->recordDownloadStarted(record)) {
        // It is sent all the same; only a resend after the program's end depends on the record.
        std::cerr << "korvelin: a download could not be recorded in the store; if the program "
                     "ends before it is sent, it is not sent again at the next start\n";
    }
    if (!present) {
        keepCutDownload({record, std::move(build), attempt, connection_});
        showFeedback(kTextSentOnReturn);
        return;
    }
    DownloadPlan plan;
    KeyboardLink link = keyboardLink();
    link.plan = &plan;
    build(link);
    if (plan.empty()) {
        // Nothing to send (the store could not give it): it is as done as it can be.
        finishDownload(record, attempt);
        return;
    }
    if (!batchOpen_) {
        // What this event queues goes out together once it has run.
        batchOpen_ = true;
        downloadQueue_->hold();
        QMetaObject::invokeMethod(this, "releaseDownloads", Qt::QueuedConnection);
    }
    const auto queued = downloadQueue_->enqueue(record, std::move(plan));
    if (!queued) {
        keepCutDownload({record, std::move(build), attempt, connection_});
        return;
    }
    if (queued->replaced) {
        queuedDownloads_.erase(*queued->replaced);
    }
    queuedDownloads_.emplace(queued->ticket,
                             CutDownload{record, std::move(build), attempt, connection_});
}

void KeyboardViewController::downloadSent(const korvelin::DownloadQueue::Result& result) {
    {
        std::lock_guard lock(sentMutex_);
        sentDownloads_.push_back(result);
    }
    QMetaObject::invokeMethod(this, "runSentDownloads", Qt::QueuedConnection);
}

void KeyboardViewController::runSentDownloads() {
    std::deque<korvelin::DownloadQueue::Result> sent;
    {
        std::lock_guard lock(sentMutex_);
        sent.swap(sentDownloads_);
    }
    for (const korvelin::DownloadQueue::Result& result : sent) {
        const auto queued = queuedDownloads_.find(result.ticket);
        if (queued == queuedDownloads_.end()) {
            continue;
        }
        CutDownload download = std::move(queued->second);
        queuedDownloads_.erase(queued);
        if (result.delivered) {
            finishDownload(download.record, download.attempt);
            continue;
        }
        const bool away = !deviceComm || deviceComm->deviceStatus() == 0;
        // Cut by a removal while the keyboard is back already: the return sends it with the
        // others cut, once every result is in.
        const bool backAlready = !away && download.connection != connection_;
        keepCutDownload(std::move(download));
        if (away) {
            showFeedback(kTextSentOnReturn);
        } else if (!backAlready) {
            showFailure(kTextNotTaken);
        }
    }
    if (queuedDownloads_.empty()) {
        std::vector<std::function<void()>> waiting;
        waiting.swap(afterDownloads_);
        for (const auto& call : waiting) {
            call();
        }
    }
}

void KeyboardViewController::finishDownload(const DownloadRecord& record, std::uint64_t attempt) {
    // A newer attempt for the same image that is kept or queued still has to arrive.
    std::erase_if(cutDownloads_, [&](const CutDownload& d) {
        return sameKeyboardImage(d.record, record) && d.attempt < attempt;
    });
    const auto sameImage = [&](const DownloadRecord& other) { return sameKeyboardImage(other, record); };
    const bool newerWaits =
        std::any_of(cutDownloads_.begin(), cutDownloads_.end(),
                    [&](const CutDownload& d) { return sameImage(d.record); }) ||
        std::any_of(queuedDownloads_.begin(), queuedDownloads_.end(),
                    [&](const auto& q) { return sameImage(q.second.record); });
    // A record that cannot be cleared only sends the download once more at the next start.
    if (!newerWaits && deviceDB) {
        static_cast<void>(deviceDB->recordDownloadFinished(record));
    }
}

void KeyboardViewController::keepCutDownload(CutDownload download) {
    const auto same = std::find_if(cutDownloads_.begin(), cutDownloads_.end(), [&](const CutDownload& d) {
        return sameKeyboardImage(d.record, download.record);
    });
    if (same != cutDownloads_.end()) {
        if (same->attempt > download.attempt) {
            return;  // a newer attempt for this image is kept already
        }
        cutDownloads_.erase(same);
    }
    cutDownloads_.push_back(std::move(download));
}

void KeyboardViewController::resendCutDownloads() {
    if (!deviceComm) {
        return;
    }
    std::vector<CutDownload> cut;
    cut.swap(cutDownloads_);
    // In the order they were attempted, whatever order their results came in.
    std::stable_sort(cut.begin(), cut.end(),
                     [](const CutDownload& a, const CutDownload& b) { return a.attempt < b.attempt; });
    for (CutDownload& download : cut) {
        trackDownload(download.record, std::move(download.build));
    }
}

void KeyboardViewController::releaseDownloads() {
    batchOpen_ = false;
    if (downloadQueue_) {
        downloadQueue_->release();
    }
}

void KeyboardViewController::keepQueuedDownloads() {
    if (downloadQueue_) {
        for (const korvelin::DownloadQueue::Ticket ticket : downloadQueue_->takeQueued()) {
            const auto queued = queuedDownloads_.find(ticket);
            if (queued != queuedDownloads_.end()) {
                keepCutDownload(std::move(queued->second));
                queuedDownloads_.erase(queued);
            }
        }
    }
    if (!cutDownloads_.empty() || !queuedDownloads_.empty()) {
        showFeedback(kTextSentOnReturn);
    }
}

bool KeyboardViewController::waitForDownloads(std::chrono::milliseconds timeout) {
    releaseDownloads();
    const bool idle = !downloadQueue_ || downloadQueue_->waitUntilIdle(timeout);
    runSentDownloads();
    return idle;
}

bool KeyboardViewController::waitForDownloads() { return waitForDownloads(kSettleWait); }

void KeyboardViewController::afterDownloads(std::function<void()> call) {
    if (queuedDownloads_.empty()) {
        call();
        return;
    }
    afterDownloads_.push_back(std::move(call));
}

void KeyboardViewController::startDownloadQueue() {
    if (!downloadQueue_ && deviceComm) {
        downloadQueue_ = std::make_unique<korvelin::DownloadQueue>(
            *deviceComm, [this](const korvelin::DownloadQueue::Result& r) { downloadSent(r); });
    }
}

void KeyboardViewController::endDownloadQueue() {
    if (!downloadQueue_) {
        return;
    }
    const std::vector<DownloadRecord> dropped = downloadQueue_->finish(korvelin::DownloadQueue::kQuitWait);
    downloadQueue_.reset();
    runSentDownloads();
    // What did not go out stays recorded in the store and is sent at the next start.
    const std::size_t left = dropped.size() + queuedDownloads_.size();
    queuedDownloads_.clear();
    if (left != 0) {
        std::cerr << "korvelin: " << left
                  << " change(s) did not reach the keyboard before quitting; they will be sent when "
                     "Korvelin next connects to it\n";
    }
}

bool KeyboardViewController::schemeExists(std::int64_t userlightId) const {
    std::vector<UserLightData> schemes;
    deviceDB->getUserLightData(currentProfile, schemes);
    return std::any_of(schemes.begin(), schemes.end(),
                       [&](const UserLightData& scheme) { return scheme.userlight_id == userlightId; });
}

void KeyboardViewController::resendUnfinishedDownloads(const std::vector<DownloadRecord>& records) {
    if (!deviceComm || !deviceDB || records.empty()) {
        return;
    }
    // Each is sent as the current profile now has it.
    for (const DownloadRecord& record : records) {
        DownloadBuild build;
        switch (record.kind) {
        case DownloadKind::KeyTable:
            build = [this, layer = record.target](const KeyboardLink& link) {
                SendKeyMacroData(link, currentProfile, layer);
            };
            break;
        case DownloadKind::MacroTable:
            build = [](const KeyboardLink& link) { SaveMacroToKeyboard(link); };
            break;
        case DownloadKind::LightMode:
            build = [this](const KeyboardLink& link) {
                SendLightModeData(link, currentProfile,
                                  link.deviceDB->getLightModeSelectIndex(currentProfile));
            };
            break;
        case DownloadKind::UserLightMode:
            build = [](const KeyboardLink& link) { SendUserLightModeData(link); };
            break;
        case DownloadKind::UserLightColors:
            if (!schemeExists(record.target)) {
                static_cast<void>(deviceDB->recordDownloadFinished(record));  // nothing to send
                continue;
            }
            build = [scheme = record.target](const KeyboardLink& link) {
                SendUserLightLedData(link, scheme);
            };
            break;
        case DownloadKind::SystemSettings:
            build = [](const KeyboardLink& link) {
                SendSystemFunctionData(link, storedGameModeBoxes(*link.deviceDB));
            };
            break;
        }
        keepCutDownload({record, std::move(build), nextAttempt_++, connection_});
    }
    resendCutDownloads();
}
