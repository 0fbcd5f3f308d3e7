/*
 * Turns the store's row-level change log into steps that can be undone and redone. On the log's
 * first change, changeRecorded posts one end of step through the core's host, or leaves the end to
 * endGroup while a group is open. endStep takes the rows, drops steps that change nothing, names
 * the rest and pushes them onto done_. Undo and redo replay a step backward or forward, move it
 * between done_ and undone_, then send the keyboard what changed. generation_ keeps a posted end
 * from acting after a clear.
 */
#include "Core/EditHistory.h"

#include <algorithm>
#include <map>
#include <utility>

#include "Core/KeyboardCore.h"
#include "SQLite/DeviceSQLite.h"
#include "SQLite/SettingKeys.h"
#include "SQLite/StoreTables.h"

// Recording the steps and taking them back; what the keyboard is sent afterwards is in
// EditHistoryDownloads.cpp.

namespace korvelin {

using kvsql::RowChange;

EditHistory::~EditHistory() {
    // The log's callback captures this, so it is removed before the history goes, and recording
    // stops with it.
    if (kvsql::ChangeLog* changes = log()) {
        changes->setOnFirstChange(nullptr);
        changes->setRecording(false);
    }
}

kvsql::ChangeLog* EditHistory::log() const {
    DeviceSQLite* store = core_.store();
    return store != nullptr ? store->changeLog() : nullptr;
}

void EditHistory::attach() {
    // Clearing first drops whatever the log held before, so the store starts with an empty
    // history.
    clear();
    if (kvsql::ChangeLog* changes = log()) {
        changes->setOnFirstChange([this] { changeRecorded(); });
        changes->setRecording(true);
    }
}

void EditHistory::clear() {
    if (kvsql::ChangeLog* changes = log()) {
        changes->take();
    }
    const bool had = !done_.empty() || !undone_.empty();
    done_.clear();
    undone_.clear();
    pendingName_.reset();
    groupDepth_ = 0;
    endPosted_ = false;
    // The bump makes any end already posted do nothing when it runs.
    ++generation_;
    if (had) {
        notify();
    }
}

std::optional<EditName> EditHistory::undoName() const {
    return done_.empty() ? std::nullopt : std::optional<EditName>(done_.back().name);
}

std::optional<EditName> EditHistory::redoName() const {
    return undone_.empty() ? std::nullopt : std::optional<EditName>(undone_.back().name);
}

void EditHistory::changeRecorded() {
    // Only one end is posted per event, and none inside a group, because endGroup ends that step
    // itself.
    if (endPosted_ || groupDepth_ > 0) {
        return;
    }
    endPosted_ = true;
    core_.host_.post([this, generation = generation_] {
        // A clear since posting means the rows now in the log belong to a later step.
        if (generation != generation_) {
            return;
        }
        endPosted_ = false;
        // A group opened later in the same event keeps the rows for its own end.
        if (groupDepth_ == 0) {
            endStep();
        }
    });
}

void EditHistory::beginGroup() { ++groupDepth_; }

void EditHistory::endGroup() {
    // An endGroup without a matching beginGroup is ignored, so the depth never goes below zero.
    if (groupDepth_ == 0) {
        return;
    }
    if (--groupDepth_ == 0) {
        endStep();
        core_.clearFinishedRecordsLater();  // held back while the group was open
    }
}

void EditHistory::nameStep(EditName name) { pendingName_ = std::move(name); }

namespace {

// Whether `changes` only updated rows and left each as it was before the first of them (a
// colour picked and then put back): such a step would take nothing back.
bool endsAsItBegan(const std::vector<RowChange>& changes) {
    // By table and rowid: the row before its first change and after its last.
    std::map<std::pair<std::string, std::int64_t>,
             std::pair<const std::vector<kvsql::Value>*, const std::vector<kvsql::Value>*>>
        rows;
    for (const RowChange& change : changes) {
        // Any insert, delete or change of rowid counts as a real step.
        if (change.kind != RowChange::Kind::update || change.rowidBefore != change.rowidAfter) {
            return false;
        }
        // A row's first change keeps its before image, and later changes only move its after
        // image. Example: a colour updated red to blue, then blue to red, compares red with red,
        // so no step is made.
        const auto [row, first] =
            rows.try_emplace({change.table, change.rowidAfter}, &change.before, &change.after);
        if (!first) {
            row->second.second = &change.after;
        }
    }
    return std::all_of(rows.begin(), rows.end(),
                       [](const auto& row) { return *row.second.first == *row.second.second; });
}

}  // namespace

void EditHistory::endStep() {
    kvsql::ChangeLog* changes = log();
    std::vector<RowChange> rows = changes != nullptr ? changes->take() : std::vector<RowChange>{};
    // The pending name is used up even when the step turns out empty, so it cannot name a later
    // step.
    std::optional<EditName> name = std::move(pendingName_);
    pendingName_.reset();
    if (rows.empty() || endsAsItBegan(rows)) {
        return;
    }
    Step step{name ? std::move(*name) : nameOf(rows), std::move(rows)};
    done_.push_back(std::move(step));
    // A new step makes the undone steps unreachable, and the oldest steps go first once the limit
    // is passed.
    undone_.clear();
    while (done_.size() > limit_) {
        done_.pop_front();
    }
    notify();
}

void EditHistory::setLimit(std::size_t steps) {
    // At least one step is kept, so setLimit(0) gives 1. Trimming here does not call the listener.
    limit_ = std::max<std::size_t>(steps, 1);
    while (done_.size() > limit_) {
        done_.pop_front();
    }
}

EditResult EditHistory::undo() {
    // An open group and an unfinished step are closed first, so the edit just made is the one
    // taken back.
    groupDepth_ = 0;
    endStep();
    if (done_.empty()) {
        return EditResult::invalid;
    }
    kvsql::ChangeLog* changes = log();
    // On a failed replay the step stays on done_, so the history still matches the unchanged
    // store.
    if (changes == nullptr || !changes->replay(done_.back().changes, kvsql::ReplayDirection::backward)) {
        return EditResult::notStored;
    }
    undone_.push_back(std::move(done_.back()));
    done_.pop_back();
    // The keyboard is sent what changed only after the store has accepted the replay.
    sendChanges(undone_.back().changes);
    notify();
    return EditResult::done;
}

EditResult EditHistory::redo() {
    groupDepth_ = 0;
    endStep();
    if (undone_.empty()) {
        return EditResult::invalid;
    }
    kvsql::ChangeLog* changes = log();
    // Same order as undo: the step moves to done_ only after the store has written it forward.
    if (changes == nullptr ||
        !changes->replay(undone_.back().changes, kvsql::ReplayDirection::forward)) {
        return EditResult::notStored;
    }
    done_.push_back(std::move(undone_.back()));
    undone_.pop_back();
    sendChanges(done_.back().changes);
    notify();
    return EditResult::done;
}

void EditHistory::notify() {
    if (listener_) {
        listener_();
    }
}

// ---- Names ----

namespace {

bool inTable(const RowChange& change, const char* table) { return change.table == table; }

// The first change of `table`, preferring one of `kind`.
const RowChange* firstOf(const std::vector<RowChange>& changes, const char* table) {
    const auto found = std::find_if(changes.begin(), changes.end(),
                                    [table](const RowChange& c) { return inTable(c, table); });
    return found != changes.end() ? &*found : nullptr;
}

const RowChange* firstOf(const std::vector<RowChange>& changes, const char* table,
                         RowChange::Kind kind) {
    const auto found = std::find_if(changes.begin(), changes.end(), [table, kind](const RowChange& c) {
        return inTable(c, table) && c.kind == kind;
    });
    return found != changes.end() ? &*found : nullptr;
}

// A row added, deleted or renamed (`nameColumn` changed): its kind of step and name.
std::optional<EditName> rowStep(const std::vector<RowChange>& changes, const char* table,
                                const char* nameColumn, EditKind added, EditKind deleted,
                                EditKind renamed) {
    // A deleted row names the step ahead of an added one, and either ahead of a rename. A rename
    // counts only when the name column is present on both sides and differs.
    if (const RowChange* c = firstOf(changes, table, RowChange::Kind::remove)) {
        return EditName{deleted, c->text(nameColumn)};
    }
    if (const RowChange* c = firstOf(changes, table, RowChange::Kind::insert)) {
        return EditName{added, c->text(nameColumn)};
    }
    for (const RowChange& c : changes) {
        if (inTable(c, table) && c.kind == RowChange::Kind::update) {
            const kvsql::Value* before = c.valueBefore(nameColumn);
            const kvsql::Value* after = c.valueAfter(nameColumn);
            if (before != nullptr && after != nullptr && !(*before == *after)) {
                return EditName{renamed, c.text(nameColumn)};
            }
        }
    }
    return std::nullopt;
}

}  // namespace

EditName EditHistory::nameOf(const std::vector<RowChange>& changes) const {
    using namespace storetable;
    // Profiles are checked before macros and schemes, so a step that touches several kinds takes
    // the first of these that matches.
    if (auto step = rowStep(changes, kProfiles, kProfileName, EditKind::addProfile,
                            EditKind::deleteProfile, EditKind::renameProfile)) {
        return *step;
    }
    if (auto step = rowStep(changes, kMacros, kMacroName, EditKind::addMacro, EditKind::deleteMacro,
                            EditKind::renameMacro)) {
        return *step;
    }
    // Schemes are not renamed by the models; another change of the row is named generally.
    if (auto step = rowStep(changes, kSchemes, kSchemeName, EditKind::addScheme, EditKind::deleteScheme,
                            EditKind::change)) {
        return *step;
    }
    const RowChange* macro = firstOf(changes, kMacros);
    if (macro == nullptr) {
        macro = firstOf(changes, kMacroEvents);
    }
    if (macro != nullptr) {
        // The macro's name is read from the store as it is now; when the macro no longer exists,
        // the subject is empty.
        const std::optional<Macro> stored = core_.macros().macro(macro->integer(kMacroId));
        return {EditKind::editMacro, stored ? stored->name : std::string()};
    }
    if (const RowChange* colour = firstOf(changes, kSchemeColours)) {
        const std::int64_t id = colour->integer(kSchemeId);
        const std::vector<Scheme> schemes = core_.schemes().list();
        const auto scheme =
            std::find_if(schemes.begin(), schemes.end(), [id](const Scheme& s) { return s.id == id; });
        // If every scheme colour change in the step is a removal, the scheme was reset; otherwise
        // its colours were applied.
        const bool cleared = std::all_of(changes.begin(), changes.end(), [](const RowChange& c) {
            return !inTable(c, kSchemeColours) || c.kind == RowChange::Kind::remove;
        });
        return {cleared ? EditKind::resetScheme : EditKind::applyScheme,
                scheme != schemes.end() ? scheme->name : std::string()};
    }
    if (firstOf(changes, kKeyAssignments) != nullptr) {
        return {EditKind::keyAssignment, {}};
    }
    if (firstOf(changes, kLightEffects) != nullptr) {
        return {EditKind::lighting, {}};
    }
    if (const RowChange* setting = firstOf(changes, kSettings)) {
        // A change to the active light setting is named as lighting, and any other setting as
        // settings.
        return {setting->text(kSettingKey) == setting::kActiveLight ? EditKind::lighting
                                                                    : EditKind::settings,
                {}};
    }
    return {EditKind::change, {}};
}

}  // namespace korvelin
