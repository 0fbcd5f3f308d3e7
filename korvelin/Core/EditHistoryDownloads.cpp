#include <algorithm>
#include <set>

#include "Core/EditHistory.h"
#include "Core/KeyboardCore.h"
#include "SQLite/SettingKeys.h"
#include "SQLite/StoreTables.h"

// What the keyboard is sent after a step was taken back or made again: the images of the current
// profile whose rows changed. A step that changed only another profile sends nothing.

namespace korvelin {

using kvsql::RowChange;

namespace {

constexpr std::int64_t kLayers[] = {static_cast<std::int64_t>(KeyLayer::top),
                                    static_cast<std::int64_t>(KeyLayer::fn)};

// The profile a row belongs to, on either side of the change.
std::set<std::int64_t> profilesOf(const RowChange& change, const char* column) {
    std::set<std::int64_t> profiles;
    for (const kvsql::Value* v : {change.valueBefore(column), change.valueAfter(column)}) {
        if (v != nullptr && v->type == kvsql::Value::Type::integer) {
            profiles.insert(v->integer);
        }
    }
    return profiles;
}

bool concerns(const RowChange& change, const char* column, std::int64_t profile) {
    return profilesOf(change, column).contains(profile);
}

}  // namespace

void EditHistory::sendChanges(const std::vector<RowChange>& changes) {
    using namespace storetable;
    std::int64_t profile = core_.currentProfile();
    const std::vector<Profile> profiles = core_.profiles().list();
    const bool profileGone = !profiles.empty() &&
                             std::none_of(profiles.begin(), profiles.end(),
                                          [profile](const Profile& p) { return p.id == profile; });
    if (profileGone) {
        // As when the current profile is deleted: the first one left becomes current and the
        // keyboard gets all of it.
        profile = profiles.front().id;
        core_.selectProfile(profile);
        for (const std::int64_t layer : kLayers) {
            core_.downloadKeyTable(profile, layer);
        }
        core_.forgetLastLighting();
        core_.sendActiveLighting();
    }

    bool macroTable = false;
    bool lighting = false;
    bool systemSettings = false;
    std::set<std::int64_t> layers;
    const std::int64_t activeScheme = core_.activeLight();
    for (const RowChange& change : changes) {
        if (change.table == kMacros || change.table == kMacroEvents) {
            macroTable = true;
        } else if (change.table == kKeyAssignments) {
            if (concerns(change, kProfileId, profile)) {
                const std::set<std::int64_t> changed = profilesOf(change, kKeyLayer);
                layers.insert(changed.begin(), changed.end());
            }
        } else if (change.table == kLightEffects) {
            lighting = lighting || concerns(change, kProfileId, profile);
        } else if (change.table == kSchemes) {
            // A scheme back or gone may be the one the profile shows.
            lighting = lighting || change.kind != RowChange::Kind::update;
        } else if (change.table == kSchemeColours) {
            lighting = lighting || change.integer(kSchemeId) == activeScheme;
        } else if (change.table == kSettings) {
            const std::string key = change.text(kSettingKey);
            if (key == setting::kActiveLight) {
                lighting = lighting || concerns(change, kProfileId, profile);
            } else if (concerns(change, kProfileId, setting::kSettingsProfile)) {
                systemSettings = true;
            }
        }
    }
    if (macroTable) {
        core_.downloadMacroTable();
    }
    if (macroTable) {
        // The keys that play macros point into the macro table, whose numbering and contents
        // the step may have changed.
        layers.insert(std::begin(kLayers), std::end(kLayers));
    }
    if (!profileGone) {
        for (const std::int64_t layer : layers) {
            core_.downloadKeyTable(profile, layer);
        }
        if (lighting) {
            core_.forgetLastLighting();
            core_.sendActiveLighting();
        }
    }
    if (systemSettings) {
        core_.downloadSystemSettings();
    }
}

}  // namespace korvelin
