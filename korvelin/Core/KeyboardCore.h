#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Core/DownloadQueue.h"
#include "Core/EditHistory.h"
#include "Core/KeyAssignmentModel.h"
#include "Core/LightingModel.h"
#include "Core/MacroBook.h"
#include "Core/ProfileModel.h"
#include "Core/SchemeModel.h"
#include "Core/StoreMaintenance.h"
#include "Core/SystemSettingsModel.h"
#include "Helper/HIDDevice.h"
#include "SQLite/DownloadRecord.h"

class DeviceComm;
class DeviceSQLite;
struct KeyboardLink;

namespace korvelin {

// What the application gives the core: a way back to its own thread and the words for the user.
class CoreHost {
public:
    virtual ~CoreHost() = default;
    // Any thread: runs `call` later on the core's thread, after the event that runs now, in
    // posting order. Calls still pending when the core is gone are dropped.
    virtual void post(std::function<void()> call) = 0;
    // A change waits for the keyboard: made while it is away, or queued or cut when it left.
    virtual void changeWaitsForKeyboard() = 0;
    // The keyboard did not take a change while it stayed plugged in; it is sent on its return.
    virtual void changeNotTaken() = 0;
    // A write of the core's own (the selected profile, the chosen lighting) was refused.
    virtual void changeNotStored() = 0;
};

// Everything beneath the window for one configuration store and the keyboard: it owns the store,
// the transport and its sender thread, and the downloads the keyboard has not got in full (the
// resend queue); it knows the current profile and which lighting the user chose last.
//
// Downloads: each `download*` call builds its reports now, on the calling thread, from the store
// as it is, and queues them to the sender thread, which sends them with the protocol's pauses
// while the caller goes on; inside an edit (see edit) they are built and queued once the edit is
// committed. Without a transport (no keyboard connected in this run) nothing is
// built. A download the keyboard did not get whole, because it went away part-way or was away
// when it was due, is built again from the store and sent on its return. The store records each
// download from its start to its whole end, so what a run leaves unfinished is sent at the next
// run's first connection. A download's record is written with the edit that asks for it, and
// the records of the downloads that went through are cleared together: in one commit per event
// that takes results, held back while a group of edits is open (EditHistory::beginGroup), or
// with the next record written, by waitForDownloads and at the end. A run that ends before that
// sends them once more at the next start.
//
// Threads: every member is called on one thread (the window's), the one CoreHost::post runs on.
// The sender shares only the transport, which is made for it; its results come back through post.
class KeyboardCore {
public:
    // The store's file name in the store directory (SQLite/StoreLocation.h).
    KeyboardCore(CoreHost& host, std::string storeFile);
    // Waits at most DownloadQueue::kQuitWait for the queued downloads, then stops the sender and
    // says on standard error how many changes did not reach the keyboard.
    ~KeyboardCore();
    KeyboardCore(const KeyboardCore&) = delete;
    KeyboardCore& operator=(const KeyboardCore&) = delete;

    // ---- What a user edits ----
    // Each change is one call: it checks the change, writes it in one transaction and queues the
    // downloads it needs. Each model lives as long as the core.
    KeyAssignmentModel& keys() { return keys_; }
    MacroBook& macros() { return macros_; }
    LightingModel& lighting() { return lighting_; }
    SchemeModel& schemes() { return schemes_; }
    SystemSettingsModel& system() { return system_; }
    ProfileModel& profiles() { return profiles_; }
    // Profile reset, factory restore, and a store file that cannot be used.
    StoreMaintenance& maintenance() { return maintenance_; }
    // The edits made through the models, to take back and make again.
    EditHistory& history() { return history_; }
    // Runs one edit of a model as one transaction: what `steps` write and the records of the
    // downloads they ask for (see trackDownload) are committed together, or none of it. The
    // downloads are built and queued once it is kept. Anything but done from `steps` undoes it
    // all and queues nothing; done with a commit that fails gives notStored. An edit inside an
    // edit joins it; without an open store `steps` runs alone. Not to be called inside a
    // transaction of the store's own (DeviceSQLite::runAllOrNothing): its commit would not be
    // the last word on what the downloads carry.
    EditResult edit(const std::function<EditResult()>& steps);

    // ---- Store (KeyboardCore.cpp) ----
    // Opens the store file again (one connection at a time); a new file gets the factory contents
    // with `factoryLanguage` ("1033", "2052" or "1028"). The edit history starts empty.
    void openStore(const std::string& factoryLanguage);
    // The open store or null; the editing models and the download sequences use it.
    DeviceSQLite* store() const { return store_.get(); }
    // A store was opened (it may have failed to open: see storeOpen).
    bool hasStore() const { return store_ != nullptr; }
    bool storeOpen() const;
    const std::string& storeFile() const { return storeFile_; }
    // The language code stored in the existing store file `storeFile`, read without creating,
    // changing or waiting for it ("" for an empty value); none when there is no such file, it
    // cannot be read or holds no value.
    static std::optional<std::string> peekLanguage(const std::string& storeFile);

    // ---- The keyboard ----
    // Makes the transport to the keyboard's configuration interface `device` and its sender
    // thread, at the run's first connection; does nothing once they are made.
    void startTransport(HIDDeviceRef device);
    // The keyboard's configuration interface `device` is there (again): a transport made already
    // is re-pointed to it before it is marked present, so no send can reach the old handle.
    void keyboardArrived(HIDDeviceRef device);
    // The keyboard went away: the transfer under way stops before its next step, and the
    // downloads queued that have not started are kept for its return, in their order.
    void keyboardLeft();
    // True once a keyboard was connected in this run (a transport exists).
    bool hasTransport() const { return transport_ != nullptr; }
    bool keyboardPresent() const;
    DeviceComm* transport() const { return transport_.get(); }
    // The store and transport as the download sequences take them.
    KeyboardLink link() const;

    // ---- Profiles ----
    std::int64_t currentProfile() const { return currentProfile_; }
    // Makes `profile` current, stores it as the selected profile and makes sure it has its
    // lighting records. A refused write is told through CoreHost::changeNotStored.
    void selectProfile(std::int64_t profile);

    // ---- The lighting the keyboard ends on ----
    // The effect's lighting mode.
    static constexpr std::int64_t kActiveLightEffect = 0;
    // Which lighting the user last put on the keyboard with the current profile:
    // kActiveLightEffect for the lighting page's effect, else a user lighting scheme's number.
    // A stored value naming no scheme reads as kActiveLightEffect.
    std::int64_t activeLight() const;
    // Records the user's choice (same values); only the user's own actions call it, never
    // downloads the program sends by itself.
    void setActiveLight(std::int64_t userlightId);
    // Sends the lighting the user chose last when the last lighting download sent was another.
    void sendActiveLighting();
    // Forgets which lighting went last, so the next sendActiveLighting sends.
    void forgetLastLighting() { lastLighting_.reset(); }

    // ---- Downloads (KeyboardCoreDownloads.cpp) ----
    void downloadKeyTable(std::int64_t profile, std::int64_t layer);
    void downloadMacroTable();
    // The current profile's selected effect.
    void downloadLightMode();
    void downloadUserLightMode();
    void downloadUserLightColors(std::int64_t userlightId);
    void downloadSystemSettings();

    // Whether a download due while the keyboard is away is kept for its return (true unless a
    // caller knows it carries nothing new).
    void setKeepSkippedDownloads(bool keep) { keepSkippedDownloads_ = keep; }
    bool keepSkippedDownloads() const { return keepSkippedDownloads_; }
    // The downloads a former run left unfinished, as the store recorded them.
    std::vector<DownloadRecord> unfinishedDownloads() const;
    // After the first connection's downloads: sends again the downloads a former run left
    // unfinished (`records`, read before the first connection), as the current profile has them.
    void resendUnfinishedDownloads(const std::vector<DownloadRecord>& records);
    // Sends the cut downloads again (the keyboard is back), in the order attempted; those cut
    // once more stay.
    void resendCutDownloads();
    // Blocks until every queued download was sent (at most `timeout`) and takes their results,
    // and clears the records of those that went through; true when none is left. For tests and
    // tools that check the keyboard and the store after an edit.
    [[nodiscard]] bool waitForDownloads(std::chrono::milliseconds timeout);
    // Runs `call` once every download queued so far has its result (at once when none waits).
    void afterDownloads(std::function<void()> call);
    // Holds the sender over any number of events until releaseHeldDownloads(), so that work
    // spread over several passes of the event loop sends its downloads as one batch (a download
    // queued twice meanwhile goes out once). waitForDownloads waits in vain while held.
    void holdDownloads();
    void releaseHeldDownloads();
    bool downloadsHeld() const { return downloadsHeld_; }

private:
    friend class EditHistory;  // ends its steps after the event through host_.post; ends groups

    using DownloadBuild = std::function<void(const KeyboardLink&)>;
    // A download an open edit asked for, queued once the edit is committed.
    struct AskedDownload {
        DownloadRecord record;
        DownloadBuild build;
    };
    // A download the keyboard has not got in full yet: queued to the sender, or kept because it
    // went away part-way, was away when the download was due, or a former run ended before the
    // download finished. Kept ones: one entry per image (see sameKeyboardImage), in the order of
    // the latest attempt of each; the store keeps the same list for the next run. `attempt`
    // orders the attempts of this run.
    struct CutDownload {
        DownloadRecord record;
        DownloadBuild build;
        std::uint64_t attempt = 0;
        std::uint64_t connection = 0;  // connection_ when it was queued
    };

    // Records the download as started, builds it and queues it to the sender; while the keyboard
    // is away it is kept to be sent on its return instead. Inside an edit it waits for the edit's
    // commit, which carries its record.
    void trackDownload(DownloadRecord record, DownloadBuild build);
    // Builds and queues a download whose record was written (or could not be).
    void sendTracked(const DownloadRecord& record, DownloadBuild build);
    // Writes `started` as begun, with the clearing of the finished records not superseded by
    // them; true when written (the caller forgets the finished ones once that is committed).
    bool recordStarted(std::span<const DownloadRecord> started);
    // Clears the records of the downloads that went through, in one commit.
    void clearFinishedRecords();
    // Does so after the current event unless a group of edits is open.
    void clearFinishedRecordsLater();
    // Sender thread: hands a sent download's result to the core's thread.
    void downloadSent(const DownloadQueue::Result& result);
    // Takes the results handed over: one delivered clears its image's entries older than it;
    // one not delivered is kept to be sent again, and the user is told.
    void runSentDownloads();
    // The download of `attempt` reached the keyboard whole.
    void finishDownload(const DownloadRecord& record, std::uint64_t attempt);
    // Keeps `download` as the entry for its image unless a newer attempt is kept already.
    void keepCutDownload(CutDownload download);
    // Lets the sender go on with what the last event queued (see DownloadQueue::hold).
    void releaseDownloads();
    // Waits at most DownloadQueue::kQuitWait for the queue, then stops the sender.
    void endDownloadQueue();
    // Whether the current profile has the user lighting scheme.
    bool schemeExists(std::int64_t userlightId) const;
    // The build of a download kind for the current profile; none for a scheme that is gone.
    std::optional<DownloadBuild> buildFor(const DownloadRecord& record) const;

    CoreHost& host_;
    std::string storeFile_;
    std::unique_ptr<DeviceSQLite> store_;
    std::unique_ptr<DeviceComm> transport_;
    std::unique_ptr<DownloadQueue> downloadQueue_;
    std::int64_t currentProfile_ = 1;

    // The lighting the keyboard was last sent: 0 the effect's lighting mode, else the scheme
    // whose per-key colours went last; none when unknown.
    std::optional<std::int64_t> lastLighting_;
    std::vector<CutDownload> cutDownloads_;
    // Downloads queued to the sender, by ticket, until their result is taken.
    std::map<DownloadQueue::Ticket, CutDownload> queuedDownloads_;
    std::uint64_t nextAttempt_ = 1;
    // Counts the keyboard's arrivals in this run.
    std::uint64_t connection_ = 0;
    bool batchOpen_ = false;      // the sender is held until the current event has run
    bool downloadsHeld_ = false;  // holdDownloads() holds the sender until releaseHeldDownloads()
    bool keepSkippedDownloads_ = true;
    // Results handed over by the sender, oldest first; guarded by sentMutex_.
    std::mutex sentMutex_;
    std::deque<DownloadQueue::Result> sentDownloads_;
    // Calls waiting for the queued downloads to be sent.
    std::vector<std::function<void()>> afterDownloads_;
    // Downloads that went through whole whose records are still in the store; none of them has a
    // newer download of its image queued or kept.
    std::vector<DownloadRecord> finishedRecords_;
    bool clearPosted_ = false;
    // While an edit runs: the downloads it asked for, in order.
    bool editOpen_ = false;
    std::vector<AskedDownload> editDownloads_;

    KeyAssignmentModel keys_{*this};
    MacroBook macros_{*this};
    LightingModel lighting_{*this};
    SchemeModel schemes_{*this};
    SystemSettingsModel system_{*this};
    ProfileModel profiles_{*this};
    StoreMaintenance maintenance_{*this};
    EditHistory history_{*this};
};

}  // namespace korvelin
