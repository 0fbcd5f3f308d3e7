// Profiles as files: a profile exported and imported into another store reaches the keyboard
// exactly as the original does; hostile files are refused with a reason and leave the store as
// it was; names the catalogues do not know are skipped and listed.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/ProfileFile.h"
#include "CoreFixture.h"
#include "SqlDenial.h"
#include "StoreContents.h"

namespace {

using coretest::fileBytes;
using coretest::tableContents;
using korvelin::EditResult;
using korvelin::FileRefusal;
using korvelin::KeyAssignment;
using korvelin::KeyLayer;
using korvelin::ProfileFile;
using korvelin::ProfileImportResult;
using Json = nlohmann::ordered_json;

// Builds one profile through the core's models, turns it into JSON text with
// ProfileFile::exportProfile, and feeds that text, often edited as JSON first, back through
// importProfile into the same store or a second one. select() makes a profile current, forces the
// key, lighting and macro downloads, and captures the virtual keyboard's reports and memory, so
// two stores can be compared byte for byte. Refused imports are checked against the store file's
// bytes, its table rows and the downloads list, taken before and after each attempt.
constexpr std::int64_t kKeyQ = 20;
constexpr std::int64_t kKeyA = 4;
constexpr std::int64_t kKeyB = 5;
constexpr std::int64_t kKeyCapsLock = 57;
constexpr std::int64_t kKeyEscape = 41;
constexpr std::int64_t kKeyF1 = 58;
constexpr std::int64_t kKeyF2 = 59;
// Used as a function code, not as a key: the CapsLock assignment below makes that key act as Fn.
constexpr std::int64_t kKeyFn = 175;
// Passed as the modifiers of the Q assignment, so the export is expected to hold "modifiers": 225.
constexpr std::int64_t kLeftShift = 225;

// What the keyboard was sent by the downloads of one profile selection.
struct Selection {
    // Each report's bytes in the order the keyboard received them, so comparing two Selections
    // also compares the order of the downloads.
    std::vector<std::vector<std::uint8_t>> reports;
    // A snapshot of the keyboard's memory after the downloads, taken once everything has been
    // sent.
    vkb::KeyboardMemory memory;
};

// Adds to the core fixture a store denial hook installed ahead of the store, a builder for a
// profile that touches every part the file format carries, and an export helper.
class ProfileFileTest : public coretest::CoreTest {
protected:
    void SetUp() override {
        storetest::SqlDenial::install();  // before the store opens
        CoreTest::SetUp();
    }

    // A profile "Games" made current, with keys of every kind on both layers, two macros the
    // keys play, edited lighting and a scheme with colours.
    std::int64_t makeRichProfile() {
        // The ProfileAdded id is returned and used as the profile in every key assignment below.
        const korvelin::ProfileAdded added = core().profiles().add("Games");
        EXPECT_EQ(added.result, EditResult::done);
        // The lighting and scheme calls below name no profile, so they act on whichever one is
        // current, which is why this profile is selected first.
        core().selectProfile(added.id);

        auto& macros = core().macros();
        const korvelin::MacroAdded greet = macros.add("Greet");
        const korvelin::MacroAdded click = macros.add("Click twice");
        EXPECT_EQ(greet.result, EditResult::done);
        EXPECT_EQ(click.result, EditResult::done);
        using K = korvelin::MacroEventKind;
        // Greet plays once with a fixed 30 ms delay, holding a press, a 40 ms delay and a release;
        // the macrosOf helper further down names these same settings playTimes, delayType and
        // fixedDelayMs in JSON.
        EXPECT_EQ(
            macros.saveEvents(greet.id, {1, korvelin::MacroDelayType::fixed, 30},
                              {{K::keyPress, 11, "H"}, {K::delay, 40, "40"}, {K::keyRelease, 11, "H"}}),
            EditResult::done);
        // Click twice plays three times with recorded delays and uses mouse events, so the export
        // carries both kinds of event.
        EXPECT_EQ(macros.saveEvents(click.id, {3, korvelin::MacroDelayType::recorded, 0},
                                    {{K::mousePress, 1, "Left"}, {K::mouseRelease, 1, "Left"}}),
                  EditResult::done);

        // Every assignment is expected to succeed, so a rejected one shows up here rather than as
        // a missing key after import.
        const auto assign = [&](KeyAssignment a) {
            EXPECT_EQ(core().keys().assign(added.id, a), EditResult::done);
        };
        // Fields run key, layer, type, code, modifiers, play mode, loop count, text; this entry is
        // the one expected as keys.top[0] in the first test.
        assign({kKeyQ, KeyLayer::top, MacroType::keyboardFunction, kKeyB, kLeftShift, 0, 0, "B"});
        assign({kKeyA, KeyLayer::top, MacroType::disabled, 1, 0, 0, 0, "Disabled"});
        assign({kKeyEscape, KeyLayer::top, MacroType::mouse, 4, 0, 0, 0, "Double Click"});
        // The macro keys store the macro's id here; the export writes them as positions in its
        // macros list, which the hostile cases read as keys.top[3].macro and keys.fn[0].macro.
        assign(
            {kKeyF1, KeyLayer::top, MacroType::macro, click.id, 0, kPlayModeRepeat, 3, "Click twice"});
        assign({kKeyF2, KeyLayer::fn, MacroType::macro, greet.id, 0, kPlayModeToggle, 0, "Greet"});
        assign({kKeyA, KeyLayer::fn, MacroType::multimedia, 7, 0, 0, 0, "Mute"});
        assign({kKeyB, KeyLayer::fn, MacroType::macShortcut, 4, 0, 0, 0, "Copy"});
        assign({kKeyCapsLock, KeyLayer::top, MacroType::keyboardFunction, kKeyFn, 0, 0, 0, "Fn"});
        // The same key Q is assigned on both layers, so a file that drops one layer's entry can be
        // told apart from one that drops both.
        assign({kKeyQ, KeyLayer::fn, MacroType::keyboardFunction, 500, 0, 0, 0, "PC"});

        auto& lighting = core().lighting();
        // Copies effect 5's stored settings and changes only colour, speed and direction, so the
        // other fields keep the values the store already had.
        korvelin::LightingSettings wave = *lighting.settings(5);
        wave.red = 12;
        wave.green = 200;
        wave.blue = 7;
        wave.speed = 9;
        wave.direction = korvelin::LightingModel::kDirectionUp;
        EXPECT_EQ(lighting.change(5, wave), EditResult::done);
        korvelin::LightingSettings still = *lighting.settings(1);
        // Toggled rather than set, so the value always differs from what the store held, whatever
        // that was.
        still.randomColour = !still.randomColour;
        still.brightness = 4;
        EXPECT_EQ(lighting.change(1, still), EditResult::done);
        // Effect 5 becomes the selected effect, which the export writes as
        // lighting.selectedEffect.
        EXPECT_EQ(lighting.selectEffect(5, korvelin::ChosenBy::user), EditResult::done);

        const korvelin::SchemeModel::Added scheme = core().schemes().add("Evening");
        EXPECT_EQ(scheme.result, EditResult::done);
        // Two colours on two different keys, so the scheme exports with a keys list of two entries
        // that the skip and duplicate cases edit.
        const std::vector<korvelin::KeyColour> colours{{kKeyQ, {255, 0, 10}}, {kKeyEscape, {1, 2, 3}}};
        EXPECT_EQ(core().schemes().apply(scheme.id, colours), EditResult::done);
        settled();
        return added.id;
    }

    // On a failed export the EXPECT records the failure and the empty string then makes
    // Json::parse throw, so callers stop at once instead of comparing against nothing.
    std::string exported(std::int64_t profile, bool withSchemes = true) {
        const std::optional<std::string> text = ProfileFile(core()).exportProfile(profile, withSchemes);
        EXPECT_TRUE(text.has_value());
        return text.value_or("");
    }
};

// Makes `profile` current on `core` and sends what a profile selection sends: the key tables
// of both layers and the lighting, and the macro table the keys play from.
Selection select(korvelin::KeyboardCore& core, coretest::RecordingHost& host,
                 vkb::VirtualConfigKeyboard& keyboard, std::int64_t profile) {
    // Work still posted from earlier edits is run and waited for first, so reports from before the
    // selection are neither left queued nor counted.
    host.runPosted();
    EXPECT_TRUE(core.waitForDownloads(std::chrono::seconds(10)));
    host.runPosted();
    // Clearing after the wait leaves only the reports of this selection in received().
    keyboard.clearObservations();
    core.selectProfile(profile);
    core.keys().download(profile, KeyLayer::top);
    core.keys().download(profile, KeyLayer::fn);
    // Sent as chosen by the program, so the selection itself does not record a user choice of
    // effect.
    core.lighting().send(korvelin::ChosenBy::program);
    core.macros().download();
    host.runPosted();
    // The downloads run asynchronously, so the reports are read only after they finish and the
    // posted replies have been handled.
    EXPECT_TRUE(core.waitForDownloads(std::chrono::seconds(10)));
    host.runPosted();
    Selection out;
    for (const vkb::ReceivedReport& report : keyboard.received()) {
        out.reports.emplace_back(report.bytes.begin(), report.bytes.end());
    }
    out.memory = keyboard.memory();
    return out;
}

TEST_F(ProfileFileTest, AnImportedProfileReachesTheKeyboardAsTheOriginalDoes) {
    const std::int64_t games = makeRichProfile();
    const std::string text = exported(games);
    // Captured after the export so the original's downloads are recorded from the same state the
    // file was written from.
    const Selection original = select(core(), host_, keyboard_, games);

    // The file names keys and functions as the catalogues do, with their codes beside them.
    const Json file = Json::parse(text);
    EXPECT_EQ(file["format"], ProfileFile::kFormatName);
    EXPECT_EQ(file["version"], ProfileFile::kFormatVersion);
    EXPECT_EQ(file["name"], "Games");
    // The keys on each side of the comparison are ordered differently; nlohmann's ordered_json
    // compares objects as a whole, and this expectation has been written on the assumption that
    // key order does not affect that comparison.
    EXPECT_EQ(file["keys"]["top"][0],
              Json::parse(R"({"key": "q", "keyCode": 20, "type": "keyboard", "function": "b", "code": 5,
                              "modifiers": 225, "text": "B"})"));
    EXPECT_EQ(file["macros"].size(), 2u);
    // 21 effects is the full set the hostile cases bound as 0-20.
    EXPECT_EQ(file["lighting"]["effects"].size(), 21u);
    EXPECT_EQ(file["lighting"]["selectedEffect"], 5);

    // A store of its own, with another keyboard.
    coretest::SecondCore second;
    korvelin::KeyboardCore& fresh = second.core();
    ASSERT_TRUE(fresh.storeOpen());

    const ProfileImportResult imported = ProfileFile(fresh).importProfile(text);
    ASSERT_EQ(imported.result, EditResult::done) << imported.message;
    EXPECT_TRUE(imported.skipped.empty());
    // An import sends nothing: the new profile is not current.
    second.settle();
    EXPECT_TRUE(second.keyboard.received().empty());
    // The fresh store's current profile stays 1, the one it held before the import.
    EXPECT_EQ(fresh.currentProfile(), 1);

    const Selection copy = select(fresh, second.host, second.keyboard, imported.profile);
    // Equal report bytes show the imported keys resolve to the same codes and the same macro
    // positions as in the original store.
    EXPECT_EQ(copy.reports, original.reports);
    EXPECT_EQ(copy.memory.keyTable[0], original.memory.keyTable[0]);
    EXPECT_EQ(copy.memory.keyTable[1], original.memory.keyTable[1]);
    EXPECT_EQ(copy.memory.macros, original.memory.macros);
    EXPECT_EQ(copy.memory.lightMode, original.memory.lightMode);
    // Ensures the fn-layer comparison above is between two sent tables rather than two empty ones.
    EXPECT_TRUE(copy.memory.keyTable[1].has_value());

    // Same profile name, macros by content and schemes.
    EXPECT_EQ(fresh.profiles().list().back().name, "Games");
    ASSERT_EQ(fresh.macros().list().size(), 2u);
    // Macros are matched by position in each list and compared by name, play mode and events,
    // since their ids differ between stores.
    for (std::size_t m = 0; m < 2; ++m) {
        const korvelin::Macro a = core().macros().list()[m];
        const korvelin::Macro b = fresh.macros().list()[m];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.playMode, b.playMode);
        EXPECT_EQ(core().macros().events(a.id), fresh.macros().events(b.id));
    }
    ASSERT_EQ(fresh.schemes().list().size(), 1u);
    EXPECT_EQ(fresh.schemes().list()[0].name, "Evening");
    EXPECT_EQ(fresh.schemes().keyColours(fresh.schemes().list()[0].id),
              core().schemes().keyColours(core().schemes().list()[0].id));

    // Importing into the store it came from adds a profile with a name of its own.
    const ProfileImportResult again = ProfileFile(core()).importProfile(text);
    ASSERT_EQ(again.result, EditResult::done) << again.message;
    // The name collision with the existing "Games" is resolved by appending " (2)".
    EXPECT_EQ(core().profiles().list().back().name, "Games (2)");
    // Its scheme too: the one already there keeps its name and colours.
    ASSERT_EQ(core().schemes().list().size(), 2u);
    EXPECT_EQ(core().schemes().list()[0].name, "Evening");
    // The imported scheme is renamed the same way, while its colours equal those of the scheme it
    // collided with.
    EXPECT_EQ(core().schemes().list()[1].name, "Evening (2)");
    EXPECT_EQ(core().schemes().keyColours(core().schemes().list()[1].id),
              core().schemes().keyColours(core().schemes().list()[0].id));
    // (Its keys play the macros it brought along, which the table holds after the first two.)
    const Selection twice = select(core(), host_, keyboard_, again.profile);
    // Only the lighting is compared, because the copy's keys play macros three and four of the
    // table, so its key tables and macro table differ from the original's.
    EXPECT_EQ(twice.memory.lightMode, original.memory.lightMode);
    // Two stored plus two imported: macros with identical content are added again rather than
    // shared.
    EXPECT_EQ(core().macros().list().size(), 4u);
}

TEST_F(ProfileFileTest, ExportNamesNoProfileThatIsNotThereAndLeavesSchemesOutWhenAsked) {
    const std::int64_t games = makeRichProfile();
    // Ten above the id just made, an id no profile holds, so the export returns no text.
    EXPECT_FALSE(ProfileFile(core()).exportProfile(games + 10, true).has_value());
    const Json withSchemes = Json::parse(exported(games, true));
    const Json without = Json::parse(exported(games, false));
    EXPECT_EQ(withSchemes["schemes"][0]["name"], "Evening");
    // With schemes left out the key is absent altogether, not present as an empty list.
    EXPECT_FALSE(without.contains("schemes"));
}

TEST_F(ProfileFileTest, UnknownKeyAndFunctionNamesAreSkippedAndListed) {
    const std::int64_t games = makeRichProfile();
    Json file = Json::parse(exported(games));
    // Q's top entry now names an unknown key, so it is skipped and Q is left unassigned on the top
    // layer.
    file["keys"]["top"][0]["key"] = "noSuchKey";
    // A mouse function the catalogue does not know, on a key that is otherwise valid.
    file["keys"]["top"].push_back(Json::parse(
        R"({"key": "w", "keyCode": 26, "type": "mouse", "function": "Triple Click", "code": 9, "text": "x"})"));
    // The first scheme colour names the same unknown key, so only the second colour survives.
    file["schemes"][0]["keys"][0]["key"] = "noSuchKey";

    const ProfileImportResult result = ProfileFile(core()).importProfile(file.dump());
    ASSERT_EQ(result.result, EditResult::done) << result.message;
    // Names are listed in file order; although the scheme repeats noSuchKey, the expected list
    // holds it once.
    EXPECT_EQ(result.skipped, (std::vector<std::string>{"noSuchKey", "Triple Click"}));
    // The rest is there.
    EXPECT_FALSE(core().keys().assignment(result.profile, KeyLayer::top, kKeyQ).has_value());
    EXPECT_TRUE(core().keys().assignment(result.profile, KeyLayer::top, kKeyA).has_value());
    // Skipping Q on the top layer leaves Q's fn-layer entry in place.
    EXPECT_TRUE(core().keys().assignment(result.profile, KeyLayer::fn, kKeyQ).has_value());
    EXPECT_EQ(core().schemes().keyColours(core().schemes().list().back().id).size(), 1u);
}

TEST_F(ProfileFileTest, TheDocumentedExampleImports) {
    std::ifstream in(std::string(KV_DOCS_DIR) + "/profile-format.md");
    const std::string doc{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The first fenced json block of the document is the example; eight characters skip the
    // opening fence and its newline.
    const std::size_t start = doc.find("```json\n");
    ASSERT_NE(start, std::string::npos);
    // The search for the closing fence starts past the opening one, so end - start - 8 is the
    // length of the block's text alone.
    const std::size_t end = doc.find("```", start + 8);
    const ProfileImportResult result =
        ProfileFile(core()).importProfile(doc.substr(start + 8, end - start - 8));
    ASSERT_EQ(result.result, EditResult::done) << result.message;
    EXPECT_TRUE(result.skipped.empty());
    // Five top and two fn assignments, one macro and one scheme, all taken from the example
    // without skipping anything.
    EXPECT_EQ(core().keys().assignments(result.profile, KeyLayer::top).size(), 5u);
    EXPECT_EQ(core().keys().assignments(result.profile, KeyLayer::fn).size(), 2u);
    EXPECT_EQ(core().macros().list().size(), 1u);
    EXPECT_EQ(core().schemes().list().size(), 1u);
    // The selected effect and its settings are read through the lighting model, which works on the
    // current profile.
    core().selectProfile(result.profile);
    EXPECT_EQ(core().lighting().selectedEffect(), 5);
    // The expected settings repeat the colour, speed and direction makeRichProfile gives effect 5.
    EXPECT_EQ(core().lighting().settings(5),
              (korvelin::LightingSettings{5, 12, 200, 7, false, 15, 9,
                                          korvelin::LightingModel::kDirectionUp}));
}

TEST_F(ProfileFileTest, HostileFilesAreRefusedWithAReasonAndChangeNothing) {
    const std::int64_t games = makeRichProfile();
    const Json base = Json::parse(exported(games));

    // Each case edits its own copy of the parsed export, so every file differs from a valid one in
    // exactly the way its case names.
    const auto edited = [&base](const std::function<void(Json&)>& edit) {
        Json file = base;
        edit(file);
        return file.dump();
    };
    // nested(3) gives "[[[]]]": depth opening brackets followed by as many closing ones.
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // Builds count macros of events key presses each; with no events they add macros without
    // filling macro memory.
    const auto macrosOf = [](std::size_t count, std::size_t events) {
        Json macros = Json::array();
        for (std::size_t m = 0; m < count; ++m) {
            Json macro = Json::parse(R"({"name": "M", "playTimes": 1, "delayType": "recorded",
                                         "fixedDelayMs": 0, "events": []})");
            for (std::size_t e = 0; e < events; ++e) {
                macro["events"].push_back(
                    Json::parse(R"({"kind": "keyPress", "value": 4, "text": "A"})"));
            }
            macros.push_back(macro);
        }
        return macros;
    };
    std::string oversized = base.dump();
    // Pads the valid export with trailing spaces to exactly kMaxFileBytes + 1 bytes: an export of
    // N bytes gets 1048577 - N spaces, so the text is still JSON and only its size refuses it.
    oversized.append(ProfileFile::kMaxFileBytes + 1 - oversized.size(), ' ');

    // message needs only to appear somewhere in the refusal's message, and kind must match the
    // refusal exactly.
    struct Case {
        const char* what;
        std::string text;
        const char* message;  // a part of the reason given
        korvelin::FileRefusal kind;
    };
    // Each case breaks one rule; together they cover size, nesting, encoding, missing and mistyped
    // fields, ranges, duplicates, names, macro capacity, catalogue codes and event values.
    const std::vector<Case> cases{
        {"wrong version", edited([](Json& f) { f["version"] = 2; }), "version 2 is not supported",
         FileRefusal::wrongVersion},
        {"version as text", edited([](Json& f) { f["version"] = "1"; }),
         "version \"1\" is not supported", FileRefusal::wrongVersion},
        {"wrong format", edited([](Json& f) { f["format"] = "via-layout"; }), "not a Korvelin profile",
         FileRefusal::wrongFormat},
        {"1 MiB + 1", oversized, "larger than 1048576 bytes", FileRefusal::tooLarge},
        {"deep nesting", "{\"format\": " + nested(ProfileFile::kMaxNesting) + "}",
         "deeper than 16 levels", FileRefusal::tooDeep},
        {"very deep nesting", nested(200000), "deeper than 16 levels", FileRefusal::tooDeep},
        {"not JSON", "{\"format\": \"korvelin-profile\", ", "not JSON", FileRefusal::notJson},
        {"not an object", "[1, 2]", "does not hold a JSON object", FileRefusal::notJson},
        {"bad UTF-8", "{\"name\": \"\xC3\x28\"}", "not valid UTF-8", FileRefusal::notUtf8},
        {"overlong UTF-8", "{\"name\": \"\xC0\xAF\"}", "not valid UTF-8", FileRefusal::notUtf8},
        {"missing name", edited([](Json& f) { f.erase("name"); }), "name: the field is missing",
         FileRefusal::badField},
        {"missing layer", edited([](Json& f) { f["keys"].erase("fn"); }),
         "keys.fn: the field is missing", FileRefusal::badField},
        {"missing type", edited([](Json& f) { f["keys"]["top"][1].erase("type"); }),
         "keys.top[1].type: the field is missing", FileRefusal::badField},
        {"missing effects", edited([](Json& f) { f["lighting"].erase("effects"); }),
         "lighting.effects: the field is missing", FileRefusal::badField},
        {"mistyped colour", edited([](Json& f) { f["lighting"]["effects"][2]["red"] = "255"; }),
         "lighting.effects[2].red: expected a whole number", FileRefusal::badField},
        {"mistyped random colour",
         edited([](Json& f) { f["lighting"]["effects"][2]["randomColour"] = 1; }),
         "expected true or false", FileRefusal::badField},
        {"colour above 255", edited([](Json& f) { f["schemes"][0]["keys"][0]["red"] = 256; }),
         "schemes[0].keys[0].red: 256 is outside 0-255", FileRefusal::outOfRange},
        {"negative colour", edited([](Json& f) { f["lighting"]["effects"][3]["blue"] = -1; }),
         "lighting.effects[3].blue: -1 is outside 0-255", FileRefusal::outOfRange},
        {"huge colour",
         edited([](Json& f) { f["lighting"]["effects"][3]["green"] = 18446744073709551615u; }),
         "is outside 0-255", FileRefusal::outOfRange},
        {"brightness above 15", edited([](Json& f) { f["lighting"]["effects"][0]["brightness"] = 16; }),
         "16 is outside 0-15", FileRefusal::outOfRange},
        {"unknown effect", edited([](Json& f) { f["lighting"]["effects"][0]["effect"] = 21; }),
         "is outside 0-20", FileRefusal::outOfRange},
        {"effect listed twice", edited([](Json& f) { f["lighting"]["effects"][1]["effect"] = 0; }),
         "effect 0 is listed twice", FileRefusal::duplicate},
        {"duplicate key", edited([](Json& f) { f["keys"]["top"].push_back(f["keys"]["top"][0]); }),
         "key \"q\" is assigned twice in the top layer", FileRefusal::duplicate},
        {"duplicate scheme key",
         edited([](Json& f) { f["schemes"][0]["keys"].push_back(f["schemes"][0]["keys"][0]); }),
         "has two colours in the scheme", FileRefusal::duplicate},
        {"NUL in the profile name", edited([](Json& f) { f["name"] = std::string("Ga\0mes", 6); }),
         "NUL", FileRefusal::badName},
        {"NUL in a macro name", edited([](Json& f) { f["macros"][0]["name"] = std::string("G\0", 2); }),
         "NUL", FileRefusal::badName},
        {"NUL in a scheme name", edited([](Json& f) { f["schemes"][0]["name"] = std::string("\0", 1); }),
         "NUL", FileRefusal::badName},
        {"blank profile name", edited([](Json& f) { f["name"] = "   "; }), "only blanks",
         FileRefusal::badName},
        {"macro name too long", edited([](Json& f) { f["macros"][0]["name"] = std::string(31, 'm'); }),
         "1-30 characters", FileRefusal::badName},
        {"101 macros", edited([&](Json& f) { f["macros"] = macrosOf(101, 0); }),
         "the keyboard holds 100", FileRefusal::macrosDoNotFit},
        {"99 macros with the two stored", edited([&](Json& f) { f["macros"] = macrosOf(99, 0); }),
         "the file has 99 macros and 2 are stored", FileRefusal::macrosDoNotFit},
        {"macros that do not fit", edited([&](Json& f) {
             // One macro of 800 presses is too big for the keyboard's macro memory even though one
             // macro is within the count limit.
             f["macros"] = macrosOf(1, 800);
             // With a single macro only index 0 is in range, so the key is pointed at it and the
             // memory check, not the index check, is what refuses the file.
             f["keys"]["top"][3]["macro"] = 0;
         }),
         "do not fit in the keyboard's macro memory", FileRefusal::macrosDoNotFit},
        {"macro out of the list", edited([](Json& f) { f["keys"]["top"][3]["macro"] = 2; }),
         "keys.top[3].macro: 2 is outside 0-1", FileRefusal::outOfRange},
        {"loop count out of range", edited([](Json& f) { f["keys"]["top"][3]["loopCount"] = 256; }),
         "256 is outside 1-255", FileRefusal::outOfRange},
        {"unknown play mode", edited([](Json& f) { f["keys"]["top"][3]["playMode"] = "forever"; }),
         "\"forever\" is not one of once, repeat, toggle", FileRefusal::badField},
        {"unknown type", edited([](Json& f) { f["keys"]["top"][0]["type"] = "laser"; }), "is not one of",
         FileRefusal::badField},
        {"code beside the wrong key", edited([](Json& f) { f["keys"]["top"][0]["keyCode"] = 21; }),
         "21 is not the code of key \"q\" (20)", FileRefusal::codeMismatch},
        {"code beside the wrong function", edited([](Json& f) { f["keys"]["top"][0]["code"] = 6; }),
         "6 is not the code of function \"b\" (5)", FileRefusal::codeMismatch},
        {"modifiers above a byte", edited([](Json& f) { f["keys"]["top"][0]["modifiers"] = 256; }),
         "256 is outside 0-255", FileRefusal::outOfRange},
        {"event out of range", edited([](Json& f) { f["macros"][1]["events"][1]["value"] = 0; }),
         "out of range for a mouseRelease event", FileRefusal::outOfRange},
        {"delay too long", edited([](Json& f) { f["macros"][0]["events"][1]["value"] = 100001; }),
         "out of range for a delay event", FileRefusal::outOfRange},
    };

    // The store holds two macros: 99 more would be one too many.
    ASSERT_EQ(core().macros().list().size(), 2u);
    // Each case compares the store file's raw bytes and its table rows before and after, so a
    // write that is rolled back still has to leave the file identical.
    const std::string path = store().filePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> before = fileBytes(path);
        const std::vector<std::string> rowsBefore = tableContents(path);
        // Clearing first means any download started by a refused import would show in downloads().
        keyboard_.clearObservations();
        const ProfileImportResult result = ProfileFile(core()).importProfile(c.text);
        EXPECT_EQ(result.result, EditResult::invalid);
        EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
        EXPECT_EQ(result.refusal, c.kind);
        // A refused import names no profile, so result.profile is 0.
        EXPECT_EQ(result.profile, 0);
        EXPECT_EQ(fileBytes(path), before);
        EXPECT_EQ(tableContents(path), rowsBefore);
        EXPECT_TRUE(downloads().empty());
    }

    // 98 more macros make 100 in all, which the keyboard holds.
    const ProfileImportResult fits = ProfileFile(core()).importProfile(edited([&](Json& f) {
        // Two stored plus 98 imported reach the keyboard's limit of 100 exactly, the boundary just
        // past the refused 99.
        f["macros"] = macrosOf(98, 0);
        // The macro keys point at the last and the first of the 98 macros, so both ends of the
        // index range are accepted.
        f["keys"]["top"][3]["macro"] = 97;
        f["keys"]["fn"][0]["macro"] = 0;
    }));
    EXPECT_EQ(fits.result, EditResult::done) << fits.message;
    EXPECT_EQ(core().macros().list().size(), 100u);
}

TEST_F(ProfileFileTest, AWriteTheStoreRefusesLeavesNoPartOfTheImport) {
    const std::int64_t games = makeRichProfile();
    const std::string text = exported(games);
    // A connection of its own, whose statements are prepared while the denial holds.
    core().openStore(DeviceSQLite::kFactoryLanguage);
    ASSERT_TRUE(core().storeOpen());
    const std::string path = store().filePath();
    const std::vector<std::string> before = tableContents(path);
    keyboard_.clearObservations();
    ProfileImportResult result;
    {
        // The scheme colours are the last write of an import.
        storetest::SqlDenial::Scope denial(SQLITE_INSERT, "t_userlight_leddata");
        result = ProfileFile(core()).importProfile(text);
    }
    // A refusal by the store is reported as notStored in both result and refusal, not as invalid.
    EXPECT_EQ(result.result, EditResult::notStored);
    EXPECT_EQ(result.refusal, FileRefusal::notStored);
    EXPECT_NE(result.message.find("nothing was changed"), std::string::npos);
    // Equal rows show the earlier writes of the import were rolled back along with the refused
    // one.
    EXPECT_EQ(tableContents(path), before);
    // No download was started: the import sends nothing even when it fails late.
    EXPECT_TRUE(downloads().empty());
}

}  // namespace
