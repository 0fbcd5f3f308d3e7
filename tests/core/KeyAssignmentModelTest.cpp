// Key assignments through the core: what the keyboard's key tables hold afterwards on both
// layers, the Fn key's copy on the other layer, the changes refused before anything is written
// and a write the store refuses.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Catalogue/CustomKeyCodeMap.h"
#include "Catalogue/KeyCode.h"
#include "Core/KeyAssignmentModel.h"
#include "CoreFixture.h"
#include "Protocol/SlotTables.h"
#include "SqlDenial.h"

namespace {

using korvelin::EditResult;
using korvelin::KeyAssignment;
using korvelin::KeyLayer;

// The profile every assignment here is made in; the refused cases use profile 9 as the one the
// store lacks.
constexpr std::int64_t kProfile = 1;
constexpr std::int64_t kKeyA = 4;
// kKeyIndexA and kKeyIndexCaps are positions in the keyboard's decoded key table, not key codes:
// the key with code kKeyA is read from slot 56 of a layer's table.
constexpr int kKeyIndexA = 56;
constexpr std::int64_t kKeyCaps = 57;
constexpr int kKeyIndexCaps = 55;
constexpr std::int64_t kKeyF1 = 58;
constexpr std::int64_t kLeftControl = 0xE0;

// Sets only these five fields; modifiers, play mode and loop count keep KeyAssignment's defaults
// unless a test sets them by hand.
KeyAssignment make(std::int64_t key, KeyLayer layer, MacroType kind, std::int64_t value,
                   const std::string& text) {
    KeyAssignment assignment;
    assignment.keyCode = key;
    assignment.layer = layer;
    assignment.kind = kind;
    assignment.value = value;
    assignment.text = text;
    return assignment;
}

// The Fn key as an assignment: a keyboard function whose value is kKeyCodeFn, described as "Fn".
// The copy the model makes on the other layer compares equal to fnKey of that layer.
KeyAssignment fnKey(std::int64_t key, KeyLayer layer) {
    return make(key, layer, MacroType::keyboardFunction, kKeyCodeFn, "Fn");
}

class KeyAssignmentModelTest : public coretest::CoreTest {
protected:
    void SetUp() override {
        storetest::SqlDenial::install();  // before the store opens
        CoreTest::SetUp();
    }

    korvelin::KeyAssignmentModel& keys() { return core().keys(); }

    // The keyboard's decoded slot of a key on a layer, once everything queued was sent.
    vkb::KeySlotMeaning slotOf(int keyIndex, KeyLayer layer) {
        const auto memory = settled().memory();
        const auto& table = memory.keyTable[static_cast<int>(layer)];
        EXPECT_TRUE(table.has_value()) << "no key table of layer " << static_cast<int>(layer);
        // When a layer's table never arrived, the failed expectation is recorded and a default
        // meaning is returned. The test then goes on instead of reading an empty optional.
        return table ? (*table)[static_cast<std::size_t>(keyIndex)] : vkb::KeySlotMeaning{};
    }
};

TEST_F(KeyAssignmentModelTest, AssignmentsAreStoredReadBackAndReachTheKeyboard) {
    // The macro is made in the store directly so that the macro assignment has an existing target;
    // an id of 0 or less means the insert failed.
    const std::int64_t macro = store().addMacroProfile("Greeting");
    ASSERT_GT(macro, 0);
    KeyAssignment chord =
        make(kKeyA, KeyLayer::top, MacroType::keyboardFunction, kKeyF1, "Left Control + F1");
    // Left Control is given as its usage 0xE0; on the keyboard it arrives as modifier bit 0x01
    // beside the F1 usage, as checked below.
    chord.modifiers = kLeftControl;
    KeyAssignment repeat = make(kKeyCaps, KeyLayer::fn, MacroType::macro, macro, "Greeting");
    repeat.playMode = kPlayModeRepeat;
    repeat.loopCount = 3;

    EXPECT_EQ(keys().assign(kProfile, chord), EditResult::done);
    EXPECT_EQ(keys().assign(kProfile, repeat), EditResult::done);
    // One key-table download per layer touched, in the order of the assignments: the top layer's
    // for the chord, then the Fn layer's for the macro.
    EXPECT_EQ(downloads(), (std::vector<std::string>{"keys top", "keys fn"}));

    EXPECT_EQ(keys().assignment(kProfile, KeyLayer::top, kKeyA), chord);
    EXPECT_EQ(keys().assignments(kProfile, KeyLayer::fn), std::vector<KeyAssignment>{repeat});
    // Assignments are kept per layer: key A has one only on the top layer.
    EXPECT_FALSE(keys().assignment(kProfile, KeyLayer::fn, kKeyA).has_value());
    const vkb::KeySlotMeaning top = slotOf(kKeyIndexA, KeyLayer::top);
    EXPECT_EQ(top.kind, protocol::kSlotKeyboard);
    EXPECT_EQ(top.usage, kKeyF1);
    EXPECT_EQ(top.modifiers, 0x01);
    const vkb::KeySlotMeaning fn = slotOf(kKeyIndexCaps, KeyLayer::fn);
    EXPECT_EQ(fn.kind, protocol::kSlotMacro);
    EXPECT_EQ(fn.playMode, kPlayModeRepeat);
    EXPECT_EQ(fn.loopCount, 3);

    // Back to its own function: the record goes and the keyboard's slot is empty again.
    EXPECT_EQ(keys().reset(kProfile, KeyLayer::top, kKeyA), EditResult::done);
    EXPECT_FALSE(keys().assignment(kProfile, KeyLayer::top, kKeyA).has_value());
    EXPECT_EQ(slotOf(kKeyIndexA, KeyLayer::top).kind, protocol::kSlotEmpty);
    // Resetting the key leaves the macro alone, so macroNames still lists it by id and name.
    EXPECT_EQ(keys().macroNames(), (std::vector<korvelin::MacroName>{{macro, "Greeting"}}));
}

// The Fn key sits on the same key of both layers: assigning it writes and sends both; giving
// the key anything else takes the copy away from the other layer (and the keyboard's).
TEST_F(KeyAssignmentModelTest, TheFnKeyIsCopiedToTheOtherLayerAndTakenAwayWithIt) {
    // Per case, the layer assigned and the downloads expected. The assigned layer's table always
    // goes before the other layer's, both when Fn is given and when it is replaced.
    struct Case {
        KeyLayer layer;
        std::vector<std::string> fnDownloads;
        std::vector<std::string> replaceDownloads;
    };
    const Case cases[] = {
        {KeyLayer::top, {"keys top", "keys fn"}, {"keys top", "keys fn"}},
        {KeyLayer::fn, {"keys fn", "keys top"}, {"keys fn", "keys top"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layer));
        const KeyLayer other = korvelin::otherLayer(c.layer);
        // Each round starts with nothing observed, so downloads() shows only this round's tables.
        settled().clearObservations();
        EXPECT_EQ(keys().assign(kProfile, fnKey(kKeyA, c.layer)), EditResult::done);
        EXPECT_EQ(downloads(), c.fnDownloads);
        EXPECT_EQ(keys().assignment(kProfile, other, kKeyA), fnKey(kKeyA, other));
        // The copy is the same slot byte for byte, not just the same kind.
        EXPECT_EQ(slotOf(kKeyIndexA, other).bytes, slotOf(kKeyIndexA, c.layer).bytes);
        EXPECT_EQ(slotOf(kKeyIndexA, other).kind, protocol::kSlotKeyboard);

        // slotOf has already waited for the sending, so clearing the keyboard's observations is
        // enough before the next change.
        keyboard_.clearObservations();
        // A mouse function on the assigned layer replaces Fn there and removes the Fn copy from
        // the other layer, so both tables go out again.
        EXPECT_EQ(keys().assign(kProfile, make(kKeyA, c.layer, MacroType::mouse, 1, "Left Click")),
                  EditResult::done);
        EXPECT_EQ(downloads(), c.replaceDownloads);
        EXPECT_FALSE(keys().assignment(kProfile, other, kKeyA).has_value());
        EXPECT_EQ(slotOf(kKeyIndexA, other).kind, protocol::kSlotEmpty);
        EXPECT_EQ(slotOf(kKeyIndexA, c.layer).kind, protocol::kSlotMouse);
        // Resets the assigned layer so that the next case starts with key A unassigned on both
        // layers.
        ASSERT_EQ(keys().reset(kProfile, c.layer, kKeyA), EditResult::done);
    }

    // An assignment other than Fn on the other layer (made there before this rule, say) stays.
    ASSERT_EQ(keys().assign(kProfile, fnKey(kKeyA, KeyLayer::top)), EditResult::done);
    const KeyAssignment f1 = make(kKeyA, KeyLayer::fn, MacroType::keyboardFunction, kKeyF1, "F1");
    ASSERT_GT(store().addKeyProfile(ProfileKey{0, 1, kProfile, kKeyA, 3, kKeyF1, 0, 0, "F1"}), 0);
    ASSERT_EQ(keys().assignment(kProfile, KeyLayer::fn, kKeyA), f1);
    settled().clearObservations();
    // A reset takes the other layer's assignment away only when it is an Fn copy. Here only the
    // top table is sent and F1 stays.
    EXPECT_EQ(keys().reset(kProfile, KeyLayer::top, kKeyA), EditResult::done);
    EXPECT_EQ(downloads(), (std::vector<std::string>{"keys top"}));
    EXPECT_EQ(keys().assignment(kProfile, KeyLayer::fn, kKeyA), f1);
}

TEST_F(KeyAssignmentModelTest, InvalidAssignmentsChangeNothingAndSendNothing) {
    const std::int64_t macro = store().addMacroProfile("Greeting");
    ASSERT_GT(macro, 0);
    // The assignment that must survive every refused change. A disabled key with value 1 is
    // accepted where value 2 is not.
    const KeyAssignment kept = make(kKeyA, KeyLayer::top, MacroType::disabled, 1, "Disable Keys");
    ASSERT_EQ(keys().assign(kProfile, kept), EditResult::done);
    // settled() lets the kept assignment's download finish and the clear drops it, so any download
    // seen later came from a refused case.
    settled();
    keyboard_.clearObservations();

    // Copies its argument, applies one change and returns the copy, so each case differs from a
    // valid assignment only in the field it names.
    const auto with = [](KeyAssignment a, auto change) {
        change(a);
        return a;
    };
    const KeyAssignment mouse = make(kKeyA, KeyLayer::top, MacroType::mouse, 2, "Right Click");
    KeyAssignment playing = make(kKeyA, KeyLayer::top, MacroType::macro, macro, "Greeting");
    struct Case {
        const char* name;
        std::int64_t profile;
        KeyAssignment assignment;
    };
    // Every case is refused as invalid before anything is written. The 32-bit case shows the whole
    // code is checked: (1 << 32) + 4 is 4294967300, whose low 32 bits are 4, which is kKeyA.
    const Case cases[] = {
        {"no such profile", 9, mouse},
        {"key code 0", kProfile, with(mouse, [](KeyAssignment& a) { a.keyCode = 0; })},
        {"a key the keyboard lacks (keypad 1)", kProfile,
         with(mouse, [](KeyAssignment& a) { a.keyCode = 89; })},
        {"A beyond 32 bits", kProfile,
         with(mouse, [](KeyAssignment& a) { a.keyCode = (std::int64_t{1} << 32) + kKeyA; })},
        {"layer 2", kProfile, with(mouse, [](KeyAssignment& a) { a.layer = static_cast<KeyLayer>(2); })},
        {"kind 5", kProfile, with(mouse, [](KeyAssignment& a) { a.kind = static_cast<MacroType>(5); })},
        {"disabled with value 2", kProfile, with(kept, [](KeyAssignment& a) { a.value = 2; })},
        {"keyboard function 0", kProfile,
         make(kKeyA, KeyLayer::top, MacroType::keyboardFunction, 0, "")},
        {"keyboard function 9999", kProfile,
         make(kKeyA, KeyLayer::top, MacroType::keyboardFunction, 9999, "")},
        {"modifiers beyond a byte", kProfile,
         with(make(kKeyA, KeyLayer::top, MacroType::keyboardFunction, kKeyF1, "F1"),
              [](KeyAssignment& a) { a.modifiers = 0x100; })},
        {"mouse function 9", kProfile, with(mouse, [](KeyAssignment& a) { a.value = 9; })},
        {"multimedia function 0", kProfile, make(kKeyA, KeyLayer::top, MacroType::multimedia, 0, "")},
        {"Mac shortcut 7", kProfile, make(kKeyA, KeyLayer::top, MacroType::macShortcut, 7, "")},
        {"a macro that is not there", kProfile,
         with(playing, [&](KeyAssignment& a) { a.value = macro + 1; })},
        {"play mode 3", kProfile, with(playing, [](KeyAssignment& a) { a.playMode = 3; })},
        {"repeated 0 times", kProfile,
         with(playing, [](KeyAssignment& a) { a.playMode = kPlayModeRepeat; })},
        {"repeated 256 times", kProfile,
         with(playing,
              [](KeyAssignment& a) {
                  a.playMode = kPlayModeRepeat;
                  a.loopCount = 256;
              })},
        {"played once with a loop count", kProfile,
         with(playing, [](KeyAssignment& a) { a.loopCount = 2; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // After each refusal the top layer holds only the kept assignment and the Fn layer
        // nothing, so no case wrote part of its change.
        EXPECT_EQ(keys().assign(c.profile, c.assignment), EditResult::invalid);
        EXPECT_EQ(keys().assignments(kProfile, KeyLayer::top), std::vector<KeyAssignment>{kept});
        EXPECT_TRUE(keys().assignments(kProfile, KeyLayer::fn).empty());
    }
    // Checked once after the loop: none of the cases reached the keyboard.
    EXPECT_TRUE(downloads().empty());
    // The unmodified macro assignment is accepted, so the macro cases above were refused only for
    // the field each one changes.
    EXPECT_EQ(keys().assign(kProfile, playing), EditResult::done);  // the valid macro itself
}

TEST_F(KeyAssignmentModelTest, ARefusedWriteChangesNeitherLayerAndSendsNothing) {
    // Leaves Fn on both layers, the state that both refused assignments below would have to
    // change.
    ASSERT_EQ(keys().assign(kProfile, fnKey(kKeyA, KeyLayer::top)), EditResult::done);
    settled();
    // A connection of its own, whose insert is not prepared yet.
    core().openStore(DeviceSQLite::kFactoryLanguage);
    ASSERT_TRUE(core().storeOpen());
    keyboard_.clearObservations();
    {
        // Within this block inserts into t_keyprofile are denied; the denial ends before the
        // assignments are read back.
        storetest::SqlDenial::Scope denial(SQLITE_INSERT, "t_keyprofile");
        // Replacing Fn on the top layer would also remove its copy on the Fn layer. With the
        // insert refused the result is notStored, and the checks below show both layers unchanged.
        EXPECT_EQ(keys().assign(kProfile, make(kKeyA, KeyLayer::top, MacroType::mouse, 1, "Left Click")),
                  EditResult::notStored);
        // A new Fn key on Caps Lock would be written on both layers; it is refused and neither
        // layer keeps it.
        EXPECT_EQ(keys().assign(kProfile, fnKey(kKeyCaps, KeyLayer::fn)), EditResult::notStored);
    }
    // A refused write sends no table, not even that of a layer the change touched.
    EXPECT_TRUE(downloads().empty());
    EXPECT_EQ(keys().assignments(kProfile, KeyLayer::top),
              std::vector<KeyAssignment>{fnKey(kKeyA, KeyLayer::top)});
    EXPECT_EQ(keys().assignments(kProfile, KeyLayer::fn),
              std::vector<KeyAssignment>{fnKey(kKeyA, KeyLayer::fn)});
}

}  // namespace
