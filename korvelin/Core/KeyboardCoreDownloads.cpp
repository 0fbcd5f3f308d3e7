#include <algorithm>
#include <iostream>

#include "Core/KeyboardCore.h"
#include "Helper/DeviceComm.h"
#include "Helper/DownloadPlan.h"
#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/KeyboardViewSendKeyData.h"
#include "View/KeyboardVIew/KeyboardViewSendLightData.h"
#include "View/KeyboardVIew/KeyboardViewSendMacroData.h"

// The downloads: each is built on the core's thread from the store as it is now (the reports in
// the order the download sequence makes them) and queued to the sender thread of the transport.

namespace korvelin {

std::optional<KeyboardCore::DownloadBuild> KeyboardCore::buildFor(const DownloadRecord& record) const {
    switch (record.kind) {
    case DownloadKind::KeyTable:
        return [this, layer = record.target](const KeyboardLink& link) {
            SendKeyMacroData(link, currentProfile_, layer);
        };
    case DownloadKind::MacroTable: return [](const KeyboardLink& link) { SaveMacroToKeyboard(link); };
    case DownloadKind::LightMode:
        // The profile current when it is built, also when it is built again after a cut.
        return [this](const KeyboardLink& link) {
            SendLightModeData(link, currentProfile_,
                              link.deviceDB->getLightModeSelectIndex(currentProfile_));
        };
    case DownloadKind::UserLightMode:
        return [](const KeyboardLink& link) { SendUserLightModeData(link); };
    case DownloadKind::UserLightColors:
        if (!schemeExists(record.target)) {
            return std::nullopt;
        }
        return
            [scheme = record.target](const KeyboardLink& link) { SendUserLightLedData(link, scheme); };
    case DownloadKind::SystemSettings:
        return [](const KeyboardLink& link) {
            SendSystemFunctionData(link, storedGameModeBoxes(*link.deviceDB));
        };
    }
    return std::nullopt;
}

void KeyboardCore::downloadKeyTable(std::int64_t profile, std::int64_t layer) {
    trackDownload({DownloadKind::KeyTable, layer}, [profile, layer](const KeyboardLink& link) {
        SendKeyMacroData(link, profile, layer);
    });
}

void KeyboardCore::downloadMacroTable() {
    trackDownload({DownloadKind::MacroTable, 0}, *buildFor({DownloadKind::MacroTable, 0}));
}

void KeyboardCore::downloadLightMode() {
    lastLighting_ = kActiveLightEffect;
    trackDownload({DownloadKind::LightMode, 0}, *buildFor({DownloadKind::LightMode, 0}));
}

void KeyboardCore::downloadUserLightMode() {
    lastLighting_.reset();  // shows whichever per-key colours the keyboard holds
    trackDownload({DownloadKind::UserLightMode, 0}, *buildFor({DownloadKind::UserLightMode, 0}));
}

void KeyboardCore::downloadUserLightColors(std::int64_t userlightId) {
    lastLighting_ = userlightId;
    trackDownload({DownloadKind::UserLightColors, userlightId},
                  [userlightId](const KeyboardLink& link) { SendUserLightLedData(link, userlightId); });
}

void KeyboardCore::downloadSystemSettings() {
    trackDownload({DownloadKind::SystemSettings, 0}, *buildFor({DownloadKind::SystemSettings, 0}));
}

EditResult KeyboardCore::edit(const std::function<EditResult()>& steps) {
    if (editOpen_ || !storeOpen()) {
        return steps();
    }
    editOpen_ = true;
    const std::optional<std::int64_t> lighting = lastLighting_;
    EditResult result = EditResult::notStored;
    const bool kept = store_->runAllOrNothing([&] {
        result = steps();
        if (result != EditResult::done) {
            return false;
        }
        std::vector<DownloadRecord> started;
        for (const AskedDownload& asked : editDownloads_) {
            started.push_back(asked.record);
        }
        return recordStarted(started);
    });
    editOpen_ = false;
    std::vector<AskedDownload> asked;
    asked.swap(editDownloads_);
    if (!kept) {
        lastLighting_ = lighting;  // nothing of it is sent
        return result == EditResult::done ? EditResult::notStored : result;
    }
    finishedRecords_.clear();
    for (AskedDownload& download : asked) {
        sendTracked(download.record, std::move(download.build));
    }
    return EditResult::done;
}

bool KeyboardCore::recordStarted(std::span<const DownloadRecord> started) {
    // A started download's record is its own now: it must stay until that download is through.
    for (const DownloadRecord& record : started) {
        std::erase_if(finishedRecords_,
                      [&](const DownloadRecord& r) { return sameKeyboardImage(r, record); });
    }
    return store_->recordDownloads(finishedRecords_, started);
}

void KeyboardCore::clearFinishedRecords() {
    // A record that cannot be cleared only sends the download once more at the next start.
    if (store_ && !finishedRecords_.empty() && store_->recordDownloads(finishedRecords_, {})) {
        finishedRecords_.clear();
    }
}

void KeyboardCore::clearFinishedRecordsLater() {
    if (clearPosted_ || finishedRecords_.empty()) {
        return;
    }
    clearPosted_ = true;
    host_.post([this] {
        clearPosted_ = false;
        if (!history_.grouping()) {
            clearFinishedRecords();  // else the group's end asks again
        }
    });
}

void KeyboardCore::trackDownload(DownloadRecord record, DownloadBuild build) {
    if (!transport_ || !store_) {
        return;
    }
    if (!keyboardPresent() && !keepSkippedDownloads_) {
        return;  // it would send nothing, and carries nothing new
    }
    if (editOpen_) {
        editDownloads_.push_back({record, std::move(build)});
        return;
    }
    if (recordStarted(std::span(&record, 1))) {
        finishedRecords_.clear();
    } else {
        // It is sent all the same; only a resend after the program's end depends on the record.
        std::cerr << "korvelin: a download could not be recorded in the store; if the program "
                     "ends before it is sent, it is not sent again at the next start\n";
    }
    sendTracked(record, std::move(build));
}

void KeyboardCore::sendTracked(const DownloadRecord& record, DownloadBuild build) {
    const bool present = keyboardPresent();
    const std::uint64_t attempt = nextAttempt_++;
    if (!present) {
        keepCutDownload({record, std::move(build), attempt, connection_});
        host_.changeWaitsForKeyboard();
        return;
    }
    DownloadPlan plan;
    KeyboardLink planned = link();
    planned.plan = &plan;
    build(planned);
    if (plan.empty()) {
        // Nothing to send (the store could not give it): it is as done as it can be.
        finishDownload(record, attempt);
        return;
    }
    if (!batchOpen_) {
        // What this event queues goes out together once it has run.
        batchOpen_ = true;
        downloadQueue_->hold();
        host_.post([this] { releaseDownloads(); });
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

void KeyboardCore::downloadSent(const DownloadQueue::Result& result) {
    {
        std::lock_guard lock(sentMutex_);
        sentDownloads_.push_back(result);
    }
    host_.post([this] { runSentDownloads(); });
}

void KeyboardCore::runSentDownloads() {
    std::deque<DownloadQueue::Result> sent;
    {
        std::lock_guard lock(sentMutex_);
        sent.swap(sentDownloads_);
    }
    for (const DownloadQueue::Result& result : sent) {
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
        const bool away = !keyboardPresent();
        // Cut by a removal while the keyboard is back already: the return sends it with the
        // others cut, once every result is in.
        const bool backAlready = !away && download.connection != connection_;
        keepCutDownload(std::move(download));
        if (away) {
            host_.changeWaitsForKeyboard();
        } else if (!backAlready) {
            host_.changeNotTaken();
        }
    }
    // One commit for the results of this event; none while a drag goes on.
    if (!history_.grouping()) {
        clearFinishedRecords();
    }
    if (queuedDownloads_.empty()) {
        std::vector<std::function<void()>> waiting;
        waiting.swap(afterDownloads_);
        for (const auto& call : waiting) {
            call();
        }
    }
}

void KeyboardCore::finishDownload(const DownloadRecord& record, std::uint64_t attempt) {
    // A newer attempt for the same image that is kept or queued still has to arrive.
    std::erase_if(cutDownloads_, [&](const CutDownload& d) {
        return sameKeyboardImage(d.record, record) && d.attempt < attempt;
    });
    const auto sameImage = [&](const DownloadRecord& other) { return sameKeyboardImage(other, record); };
    const bool newerWaits = std::any_of(cutDownloads_.begin(), cutDownloads_.end(),
                                        [&](const CutDownload& d) { return sameImage(d.record); }) ||
                            std::any_of(queuedDownloads_.begin(), queuedDownloads_.end(),
                                        [&](const auto& q) { return sameImage(q.second.record); });
    // Cleared later, with others (see clearFinishedRecordsLater).
    if (!newerWaits && std::none_of(finishedRecords_.begin(), finishedRecords_.end(), sameImage)) {
        finishedRecords_.push_back(record);
    }
}

void KeyboardCore::keepCutDownload(CutDownload download) {
    const auto same =
        std::find_if(cutDownloads_.begin(), cutDownloads_.end(),
                     [&](const CutDownload& d) { return sameKeyboardImage(d.record, download.record); });
    if (same != cutDownloads_.end()) {
        if (same->attempt > download.attempt) {
            return;  // a newer attempt for this image is kept already
        }
        cutDownloads_.erase(same);
    }
    cutDownloads_.push_back(std::move(download));
}

void KeyboardCore::resendCutDownloads() {
    if (!transport_) {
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

void KeyboardCore::releaseDownloads() {
    batchOpen_ = false;
    if (downloadQueue_ && !downloadsHeld_) {
        downloadQueue_->release();
    }
}

void KeyboardCore::holdDownloads() {
    downloadsHeld_ = true;
    // A queue made later is held by the first download queued into it (trackDownload).
    if (downloadQueue_) {
        downloadQueue_->hold();
    }
}

void KeyboardCore::releaseHeldDownloads() {
    downloadsHeld_ = false;
    // An event's own batch is released once that event has run.
    if (!batchOpen_ && downloadQueue_) {
        downloadQueue_->release();
    }
}

bool KeyboardCore::waitForDownloads(std::chrono::milliseconds timeout) {
    releaseDownloads();
    const bool idle = !downloadQueue_ || downloadQueue_->waitUntilIdle(timeout);
    runSentDownloads();
    clearFinishedRecords();
    return idle;
}

void KeyboardCore::afterDownloads(std::function<void()> call) {
    if (queuedDownloads_.empty()) {
        call();
        return;
    }
    afterDownloads_.push_back(std::move(call));
}

void KeyboardCore::endDownloadQueue() {
    if (!downloadQueue_) {
        return;
    }
    const std::vector<DownloadRecord> dropped = downloadQueue_->finish(DownloadQueue::kQuitWait);
    downloadQueue_.reset();
    runSentDownloads();
    clearFinishedRecords();
    // What did not go out stays recorded in the store and is sent at the next start.
    const std::size_t left = dropped.size() + queuedDownloads_.size();
    queuedDownloads_.clear();
    if (left != 0) {
        std::cerr << "korvelin: " << left
                  << " change(s) did not reach the keyboard before quitting; they will be sent when "
                     "Korvelin next connects to it\n";
    }
}

std::vector<DownloadRecord> KeyboardCore::unfinishedDownloads() const {
    return store_ ? store_->queryUnfinishedDownloads() : std::vector<DownloadRecord>{};
}

void KeyboardCore::resendUnfinishedDownloads(const std::vector<DownloadRecord>& records) {
    if (!transport_ || !store_ || records.empty()) {
        return;
    }
    // Each is sent as the current profile now has it.
    for (const DownloadRecord& record : records) {
        std::optional<DownloadBuild> build = buildFor(record);
        if (!build) {
            static_cast<void>(store_->recordDownloadFinished(record));  // nothing to send
            continue;
        }
        keepCutDownload({record, std::move(*build), nextAttempt_++, connection_});
    }
    resendCutDownloads();
}

}  // namespace korvelin
