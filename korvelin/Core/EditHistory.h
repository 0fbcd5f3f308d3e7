#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/EditResult.h"
#include "SQLite/ChangeLog.h"

namespace korvelin {

class KeyboardCore;

// What a step of the history did, as the user is told it.
enum class EditKind {
    change,  // none of those below
    keyAssignment,
    addProfile,
    deleteProfile,
    renameProfile,
    resetProfile,
    addMacro,
    deleteMacro,
    renameMacro,
    editMacro,
    lighting,
    addScheme,
    deleteScheme,
    applyScheme,
    resetScheme,
    settings,
};

// A step's name: its kind and the name of what it concerned as stored ("" when none).
struct EditName {
    EditKind kind = EditKind::change;
    std::string subject;

    bool operator==(const EditName&) const = default;
};

// The user's edits as steps that can be taken back and made again. Every change a model makes to
// the store is recorded, row by row, whatever the call: what the store writes between the start
// of one event of the window and the end of that event makes one step (several model calls of
// one click are one step). A group (beginGroup/endGroup) makes one step of several events, such
// as a slider drag. Changes that leave every row as it began (a colour picked and put back) make
// no step. The program's own bookkeeping (the selected profile, the unfinished
// downloads, the interface language) is not recorded; see DeviceSQLite::changeLog.
//
// Undo writes the step's rows back as they were before it, redo as they were after it, each in
// one transaction, then queues the downloads the current profile needs for what changed. A new
// step drops the steps undone. The history holds at most limit() steps, the oldest go first;
// opening a store and a factory restore clear it. Same thread as the core.
class EditHistory {
public:
    static constexpr std::size_t kDefaultLimit = 500;

    explicit EditHistory(KeyboardCore& core) : core_(core) {}
    ~EditHistory();
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    // Records the edits of the store the core has open now, with an empty history.
    void attach();
    // Forgets every step, also the one being recorded.
    void clear();

    bool canUndo() const { return !done_.empty(); }
    bool canRedo() const { return !undone_.empty(); }
    // The step undo / redo would take back or make again.
    std::optional<EditName> undoName() const;
    std::optional<EditName> redoName() const;
    std::size_t undoCount() const { return done_.size(); }
    std::size_t redoCount() const { return undone_.size(); }

    // Takes back the last step (after ending the one being recorded and any group left open).
    // invalid when there is none; notStored when the store refused (the store and the history
    // are as before).
    EditResult undo();
    // Makes the last step undone again.
    EditResult redo();

    // Every change until the matching endGroup makes one step. Groups nest.
    void beginGroup();
    void endGroup();
    bool grouping() const { return groupDepth_ > 0; }
    // Ends the step being recorded now; it would end after the current event.
    void endStep();
    // Names the step being recorded (the last name given wins). A step without one is named
    // from the rows it changed: a profile, macro or scheme added, deleted or renamed by its
    // name; else by what it changed most.
    void nameStep(EditName name);

    // While one exists, what the store writes is no step (the window showing the store again).
    class Unrecorded {
    public:
        explicit Unrecorded(EditHistory& history) : pause_(history.log()) {}

    private:
        kvsql::ChangeLog::Pause pause_;
    };

    void setLimit(std::size_t steps);
    std::size_t limit() const { return limit_; }

    // Called after the steps changed: one recorded, undone, redone or cleared.
    void setListener(std::function<void()> listener) { listener_ = std::move(listener); }

private:
    struct Step {
        EditName name;
        std::vector<kvsql::RowChange> changes;
    };

    kvsql::ChangeLog* log() const;
    // The log got its first change: the step ends after the event unless a group is open.
    void changeRecorded();
    EditName nameOf(const std::vector<kvsql::RowChange>& changes) const;
    // After a step was written back or again: the current profile exists, the keyboard gets
    // what changed for it.
    void sendChanges(const std::vector<kvsql::RowChange>& changes);
    void notify();

    KeyboardCore& core_;
    std::deque<Step> done_;    // oldest first
    std::deque<Step> undone_;  // last undone last
    std::optional<EditName> pendingName_;
    std::size_t limit_ = kDefaultLimit;
    int groupDepth_ = 0;
    bool endPosted_ = false;
    // Posted ends check it, so one posted before a clear does not end a later step early.
    std::uint64_t generation_ = 0;
    std::function<void()> listener_;
};

}  // namespace korvelin
