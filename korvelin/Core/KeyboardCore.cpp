/*
 * Opens and reopens the configuration store, starts the keyboard's transport and download queue,
 * and tracks the keyboard's arrivals and removals. A removal moves the queued downloads that have
 * not started into the cut list so they can be resent on the keyboard's return, and `connection_`
 * counts arrivals so later results can tell which connection a download belonged to. It also
 * stores the selected profile and the user's lighting choice under the current profile.
 * `sendActiveLighting` compares that choice with `lastLighting_` so the same lighting is not sent
 * twice.
 */
#include "Core/KeyboardCore.h"

#include <algorithm>
#include <charconv>
#include <iostream>

#include "Helper/DeviceComm.h"
#include "SQLite/ChangeLog.h"
#include "SQLite/DeviceSQLite.h"
#include "SQLite/SettingKeys.h"
#include "View/KeyboardVIew/KeyboardViewSendData.h"

// The store, the keyboard's arrivals and removals, the current profile and the lighting the
// keyboard ends on.

namespace korvelin {

namespace {

// A whole decimal number and nothing else; none otherwise.
std::optional<std::int64_t> decimalNumber(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    // Rejects trailing text: for "12x", from_chars stops at 'x', so last != end and the result is
    // none; "-3" parses to -3.
    if (text.empty() || error != std::errc() || last != end) {
        return std::nullopt;
    }
    return value;
}

// User lighting schemes are kept under this profile, whatever profile is current.
constexpr std::int64_t kSchemeProfile = 1;

}  // namespace

KeyboardCore::KeyboardCore(CoreHost& host, std::string storeFile)
    : host_(host), storeFile_(std::move(storeFile)) {}

KeyboardCore::~KeyboardCore() { endDownloadQueue(); }

void KeyboardCore::openStore(const std::string& factoryLanguage) {
    history_.clear();
    // Runs while the old store is still open, because clearing writes through `store_`.
    clearFinishedRecords();
    store_.reset();  // one connection to the file at a time
    store_ = std::make_unique<DeviceSQLite>(storeFile_, factoryLanguage);
    history_.attach();
}

std::optional<std::string> KeyboardCore::peekLanguage(const std::string& storeFile) {
    return DeviceSQLite::peekConfigData(storeFile, setting::kSettingsProfile, setting::kLanguage);
}

bool KeyboardCore::storeOpen() const { return store_ && store_->isOpen(); }

void KeyboardCore::startTransport(HIDDeviceRef device) {
    if (transport_) {
        return;
    }
    transport_ = std::make_unique<DeviceComm>(std::move(device));
    // The result callback runs on the sender thread; `downloadSent` only hands the result over
    // through post.
    downloadQueue_ = std::make_unique<DownloadQueue>(
        *transport_, [this](const DownloadQueue::Result& r) { downloadSent(r); });
}

void KeyboardCore::keyboardArrived(HIDDeviceRef device) {
    if (transport_) {
        // Re-pointed before it is marked present, so no send can reach the old handle.
        transport_->setDevice(std::move(device));
        transport_->setDeviceStatus(1);
    }
    // Counted even without a transport; `runSentDownloads` compares a download's `connection` with
    // this count to tell a cut from an earlier connection.
    ++connection_;
}

void KeyboardCore::keyboardLeft() {
    if (!transport_) {
        return;
    }
    transport_->setDeviceStatus(0);
    if (downloadQueue_) {
        // Only queued downloads that have not started are taken; the transfer under way stays in
        // `queuedDownloads_` until its result comes back.
        for (const DownloadQueue::Ticket ticket : downloadQueue_->takeQueued()) {
            const auto queued = queuedDownloads_.find(ticket);
            if (queued != queuedDownloads_.end()) {
                keepCutDownload(std::move(queued->second));
                queuedDownloads_.erase(queued);
            }
        }
    }
    if (!cutDownloads_.empty() || !queuedDownloads_.empty()) {
        host_.changeWaitsForKeyboard();
    }
}

bool KeyboardCore::keyboardPresent() const { return transport_ && transport_->deviceStatus() != 0; }

KeyboardLink KeyboardCore::link() const { return KeyboardLink{store_.get(), transport_.get()}; }

void KeyboardCore::selectProfile(std::int64_t profile) {
    currentProfile_ = profile;
    if (!store_) {
        return;
    }
    // The selection and the records a profile lacked are not edits the user takes back.
    const kvsql::ChangeLog::Pause bookkeeping(store_->changeLog());
    const std::string number = std::to_string(profile);
    // Written only when the stored value differs, so reselecting the same profile does not write.
    if (store_->getConfigData(setting::kSettingsProfile, setting::kCurrentProfile) != number &&
        !store_->setConfigData(setting::kSettingsProfile, setting::kCurrentProfile, number)) {
        host_.changeNotStored();
    }
    if (!store_->writeLightProfile(profile)) {
        host_.changeNotStored();
    }
}

std::int64_t KeyboardCore::activeLight() const {
    if (!store_) {
        return kActiveLightEffect;
    }
    const std::optional<std::int64_t> chosen =
        decimalNumber(store_->getConfigData(currentProfile_, setting::kActiveLight));
    // A value that is not a number, or is below 1 (such as "-2" or "0"), reads as the effect.
    if (!chosen || *chosen < 1) {
        return kActiveLightEffect;
    }
    return schemeExists(*chosen) ? *chosen : kActiveLightEffect;
}

void KeyboardCore::setActiveLight(std::int64_t userlightId) {
    if (!store_) {
        return;
    }
    // Negative ids are clamped: -5 is stored as "0", the effect.
    const std::string value = std::to_string(std::max<std::int64_t>(userlightId, 0));
    if (store_->getConfigData(currentProfile_, setting::kActiveLight) != value &&
        !store_->setConfigData(currentProfile_, setting::kActiveLight, value)) {
        host_.changeNotStored();
    }
}

void KeyboardCore::sendActiveLighting() {
    if (!storeOpen()) {
        return;
    }
    const std::int64_t wanted = activeLight();
    // A reset `lastLighting_` never equals `wanted`, so after `forgetLastLighting` this always
    // sends.
    if (lastLighting_ == wanted) {
        return;
    }
    // Both download calls set `lastLighting_` themselves, so the next call with the same choice
    // sends nothing.
    if (wanted == kActiveLightEffect) {
        downloadLightMode();
    } else {
        downloadUserLightColors(wanted);
    }
}

bool KeyboardCore::schemeExists(std::int64_t userlightId) const {
    std::vector<UserLightData> schemes;
    // Needs a non-null `store_`; schemes are always looked up under `kSchemeProfile`, not the
    // current profile.
    store_->getUserLightData(kSchemeProfile, schemes);
    return std::any_of(schemes.begin(), schemes.end(),
                       [&](const UserLightData& scheme) { return scheme.userlight_id == userlightId; });
}

}  // namespace korvelin
