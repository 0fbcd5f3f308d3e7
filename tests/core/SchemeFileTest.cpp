// Lighting schemes as files: schemes exported and imported into another store light the
// keyboard's keys exactly as the originals do; an import adds schemes under names of their own
// and never overwrites; hostile files are refused with a kind and a place and leave the store as
// it was.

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

#include "Core/SchemeFile.h"
#include "CoreFixture.h"
#include "SqlDenial.h"
#include "StoreContents.h"

namespace {

using korvelin::EditResult;
using korvelin::FileRefusal;
using korvelin::KeyColour;
using korvelin::SchemeFile;
using korvelin::SchemeImportResult;
using Json = nlohmann::ordered_json;

// Key codes used in the test schemes. The export check below expects the code of kKeyQ to be
// written beside the key name "q".
constexpr std::int64_t kKeyQ = 20;
constexpr std::int64_t kKeyA = 4;
constexpr std::int64_t kKeyEscape = 41;
constexpr std::int64_t kKeyFn = 175;

class SchemeFileTest : public coretest::CoreTest {
protected:
    void SetUp() override {
        // The denial is installed before the base fixture opens the store, so the Scope in the
        // last test can refuse writes on the core's connection.
        storetest::SqlDenial::install();  // before the store opens
        CoreTest::SetUp();
    }

    // Two schemes with colours, "Evening" and "Night", and an empty one, "Dark".
    std::vector<std::int64_t> makeSchemes() {
        // Ids come back in creation order: Evening, Night, then Dark. Dark gets no apply call, so
        // it stays a scheme with no colour rows.
        std::vector<std::int64_t> ids;
        const std::vector<std::pair<std::string, std::vector<KeyColour>>> schemes{
            {"Evening", {{kKeyQ, {255, 0, 10}}, {kKeyEscape, {1, 2, 3}}, {kKeyFn, {0, 0, 255}}}},
            {"Night", {{kKeyA, {0, 128, 0}}}},
            {"Dark", {}},
        };
        for (const auto& [name, colours] : schemes) {
            const korvelin::SchemeModel::Added added = core().schemes().add(name);
            EXPECT_EQ(added.result, EditResult::done);
            if (!colours.empty()) {
                EXPECT_EQ(core().schemes().apply(added.id, colours), EditResult::done);
            }
            ids.push_back(added.id);
        }
        // Settling after creation keeps any work triggered by adding and applying the schemes from
        // showing up in the checks the tests make later.
        settled();
        return ids;
    }

    std::string exported(const std::vector<std::int64_t>& ids) {
        // A failed export records a test failure and yields an empty string, so the caller goes on
        // and fails at its parse instead of crashing.
        const std::optional<std::string> text = SchemeFile(core()).exportSchemes(ids);
        EXPECT_TRUE(text.has_value());
        return text.value_or("");
    }
};

// The per-key colours the keyboard holds after `scheme` of `core` is selected.
vkb::KeyColours sentColours(korvelin::KeyboardCore& core, coretest::RecordingHost& host,
                            vkb::VirtualConfigKeyboard& keyboard, std::int64_t scheme) {
    // Selecting as the user, then running posted host tasks, waiting up to ten seconds for
    // downloads and running posted tasks again drains the whole chain, so the keyboard memory
    // holds the colours actually sent; without any colours the result is an empty KeyColours after
    // a failed expectation.
    EXPECT_EQ(core.schemes().select(scheme, korvelin::ChosenBy::user), EditResult::done);
    host.runPosted();
    EXPECT_TRUE(core.waitForDownloads(std::chrono::seconds(10)));
    host.runPosted();
    EXPECT_TRUE(keyboard.memory().keyColours.has_value());
    return keyboard.memory().keyColours.value_or(vkb::KeyColours{});
}

TEST_F(SchemeFileTest, ImportedSchemesLightTheKeyboardAsTheOriginalsDo) {
    const std::vector<std::int64_t> ids = makeSchemes();
    const std::string all = exported(ids);

    // Keys by name with their codes beside them, as a profile file holds its schemes.
    const Json file = Json::parse(all);
    EXPECT_EQ(file["format"], SchemeFile::kFormatName);
    EXPECT_EQ(file["version"], SchemeFile::kFormatVersion);
    ASSERT_EQ(file["schemes"].size(), 3u);
    EXPECT_EQ(file["schemes"][0]["name"], "Evening");
    // Each key entry carries its name, its numeric code and three colour channels, in the same
    // field order the file is written in.
    EXPECT_EQ(file["schemes"][0]["keys"][0],
              Json::parse(R"({"key": "q", "keyCode": 20, "red": 255, "green": 0, "blue": 10})"));
    // A scheme with no colours is still exported, with an empty keys array rather than no field.
    EXPECT_EQ(file["schemes"][2]["keys"], Json::array());

    // A store of its own, with another keyboard.
    coretest::SecondCore second;
    // SecondCore has its own store, host and keyboard, so the import cannot reuse rows from the
    // exporting store.
    korvelin::KeyboardCore& fresh = second.core();
    ASSERT_TRUE(fresh.storeOpen());

    const SchemeImportResult imported = SchemeFile(fresh).importSchemes(all);
    ASSERT_EQ(imported.result, EditResult::done) << imported.message;
    EXPECT_EQ(imported.refusal, FileRefusal::none);
    EXPECT_TRUE(imported.skipped.empty());
    ASSERT_EQ(imported.schemes.size(), 3u);
    // An import sends nothing.
    second.settle();
    // After settling, the second keyboard has received nothing, which shows that importing alone
    // triggers no download.
    EXPECT_TRUE(second.keyboard.received().empty());

    for (std::size_t s = 0; s < ids.size(); ++s) {
        SCOPED_TRACE(s);
        // Both the stored colour lists and the colours each keyboard holds after selection are
        // compared. Each iteration selects a scheme on both cores, so the comparison covers what
        // is actually sent to the keyboard, not only what is stored.
        EXPECT_EQ(fresh.schemes().keyColours(imported.schemes[s]), core().schemes().keyColours(ids[s]));
        EXPECT_EQ(sentColours(fresh, second.host, second.keyboard, imported.schemes[s]),
                  sentColours(core(), host_, keyboard_, ids[s]));
    }
    std::vector<std::string> names;
    for (const korvelin::Scheme& scheme : fresh.schemes().list()) {
        names.push_back(scheme.name);
    }
    // The fresh store lists exactly the three imported schemes, in the order the file gives them.
    EXPECT_EQ(names, (std::vector<std::string>{"Evening", "Night", "Dark"}));

    // One scheme alone, imported into the store it came from: added with a name of its own,
    // the original untouched.
    const std::string night = exported({ids[1]});
    EXPECT_EQ(Json::parse(night)["schemes"].size(), 1u);
    const SchemeImportResult again = SchemeFile(core()).importSchemes(night);
    ASSERT_EQ(again.result, EditResult::done) << again.message;
    ASSERT_EQ(again.schemes.size(), 1u);
    // A second import of the same file must also find a free name: "Night" and "Night (2)" are
    // taken by then, so the next free suffix is 3.
    const SchemeImportResult third = SchemeFile(core()).importSchemes(night);
    ASSERT_EQ(third.result, EditResult::done) << third.message;
    names.clear();
    for (const korvelin::Scheme& scheme : core().schemes().list()) {
        names.push_back(scheme.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Evening", "Night", "Dark", "Night (2)", "Night (3)"}));
    // The renamed copy keeps the original's colours, and the original "Night" is still listed
    // under its own name.
    EXPECT_EQ(core().schemes().keyColours(again.schemes[0]), core().schemes().keyColours(ids[1]));
}

TEST_F(SchemeFileTest, ExportNamesNoSchemeThatIsNotThere) {
    const std::vector<std::int64_t> ids = makeSchemes();
    // An empty id list gives no file, and so does a list holding one real id beside one that does
    // not exist (ids[2] + 10); nothing partial is exported.
    EXPECT_FALSE(SchemeFile(core()).exportSchemes({}).has_value());
    EXPECT_FALSE(SchemeFile(core()).exportSchemes({{ids[0], ids[2] + 10}}).has_value());
}

TEST_F(SchemeFileTest, TheDocumentedExampleImports) {
    std::ifstream in(std::string(KV_DOCS_DIR) + "/profile-format.md");
    const std::string doc{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The example is the first json fence after the "## Scheme files" heading, and 8 is the length
    // of the fence opener with its newline. If the heading is missing, find returns npos, the
    // search from npos also returns npos, and the ASSERT stops the test.
    const std::size_t start = doc.find("```json\n", doc.find("## Scheme files"));
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = doc.find("```", start + 8);
    const SchemeImportResult result =
        SchemeFile(core()).importSchemes(doc.substr(start + 8, end - start - 8));
    ASSERT_EQ(result.result, EditResult::done) << result.message;
    EXPECT_TRUE(result.skipped.empty());
    ASSERT_EQ(result.schemes.size(), 2u);
    EXPECT_EQ(core().schemes().list().back().name, "WASD");
    EXPECT_EQ(core().schemes().keyColours(result.schemes[0]),
              (std::vector<KeyColour>{{kKeyQ, {255, 0, 10}}, {kKeyEscape, {1, 2, 3}}}));
    // Only the count of the second scheme's colours is checked, while the first scheme's colours
    // are compared in full.
    EXPECT_EQ(core().schemes().keyColours(result.schemes[1]).size(), 4u);
}

TEST_F(SchemeFileTest, UnknownKeyNamesAreSkippedAndListed) {
    const std::vector<std::int64_t> ids = makeSchemes();
    Json file = Json::parse(exported(ids));
    // The same unknown name is placed in two schemes; skipped lists it once, so repeats are
    // merged.
    file["schemes"][0]["keys"][0]["key"] = "hyperKey";
    file["schemes"][1]["keys"][0]["key"] = "hyperKey";

    const SchemeImportResult result = SchemeFile(core()).importSchemes(file.dump());
    ASSERT_EQ(result.result, EditResult::done) << result.message;
    EXPECT_EQ(result.skipped, std::vector<std::string>{"hyperKey"});
    ASSERT_EQ(result.schemes.size(), 3u);
    // Evening loses its q entry and keeps Escape and Fn. Night's only key is dropped, yet the
    // scheme is still imported with no colours.
    EXPECT_EQ(core().schemes().keyColours(result.schemes[0]),
              (std::vector<KeyColour>{{kKeyEscape, {1, 2, 3}}, {kKeyFn, {0, 0, 255}}}));
    EXPECT_TRUE(core().schemes().keyColours(result.schemes[1]).empty());
}

TEST_F(SchemeFileTest, HostileFilesAreRefusedWithAKindAndAPlaceAndChangeNothing) {
    const std::vector<std::int64_t> ids = makeSchemes();
    const Json base = Json::parse(exported(ids));
    // Each edited case is a copy of a valid export changed in one place, so it isolates a single
    // refusal.
    const auto edited = [&base](const std::function<void(Json&)>& edit) {
        Json file = base;
        edit(file);
        return file.dump();
    };
    // nested(n) builds n opening brackets followed by n closing ones, and the surrounding object
    // adds one more level of nesting.
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    std::string oversized = base.dump();
    // Padding with trailing spaces keeps the text valid JSON at exactly kMaxFileBytes + 1 bytes,
    // so size is the only fault; this needs the export to be shorter than the limit.
    oversized.append(SchemeFile::kMaxFileBytes + 1 - oversized.size(), ' ');

    struct Case {
        const char* what;
        std::string text;
        FileRefusal kind;
        const char* detail;  // where in the file
    };
    // The detail is a substring that must appear in the reported detail. "key twice" appends a
    // copy at index 3 because Evening has keys 0 to 2, and code 21 is not q's code 20.
    const std::vector<Case> cases{
        {"wrong version", edited([](Json& f) { f["version"] = 2; }), FileRefusal::wrongVersion, "2"},
        {"version as text", edited([](Json& f) { f["version"] = "1"; }), FileRefusal::wrongVersion,
         "\"1\""},
        {"a profile file", edited([](Json& f) { f["format"] = "korvelin-profile"; }),
         FileRefusal::wrongFormat, "korvelin-schemes"},
        {"no format", edited([](Json& f) { f.erase("format"); }), FileRefusal::badField, "format"},
        {"1 MiB + 1", oversized, FileRefusal::tooLarge, ""},
        {"deep nesting", "{\"schemes\": " + nested(korvelin::korvelinfile::kMaxNesting) + "}",
         FileRefusal::tooDeep, ""},
        {"not JSON", "{\"format\": \"korvelin-schemes\", ", FileRefusal::notJson, ""},
        {"not an object", "[1, 2]", FileRefusal::notJson, ""},
        {"bad UTF-8", "{\"format\": \"\xC3\x28\"}", FileRefusal::notUtf8, ""},
        {"a UTF-16 surrogate in UTF-8", "{\"format\": \"\xED\xA0\x80\"}", FileRefusal::notUtf8, ""},
        {"no schemes", edited([](Json& f) { f.erase("schemes"); }), FileRefusal::badField, "schemes"},
        {"schemes as an object", edited([](Json& f) { f["schemes"] = Json::object(); }),
         FileRefusal::badField, "schemes"},
        {"an empty list", edited([](Json& f) { f["schemes"] = Json::array(); }), FileRefusal::outOfRange,
         "schemes"},
        {"a scheme that is a number", edited([](Json& f) { f["schemes"][1] = 7; }),
         FileRefusal::badField, "schemes[1]"},
        {"no keys", edited([](Json& f) { f["schemes"][1].erase("keys"); }), FileRefusal::badField,
         "schemes[1].keys"},
        {"colour above 255", edited([](Json& f) { f["schemes"][0]["keys"][1]["green"] = 256; }),
         FileRefusal::outOfRange, "schemes[0].keys[1].green = 256 (0-255)"},
        {"negative colour", edited([](Json& f) { f["schemes"][1]["keys"][0]["blue"] = -1; }),
         FileRefusal::outOfRange, "schemes[1].keys[0].blue = -1 (0-255)"},
        {"colour as text", edited([](Json& f) { f["schemes"][0]["keys"][0]["red"] = "255"; }),
         FileRefusal::badField, "schemes[0].keys[0].red"},
        {"fractional colour", edited([](Json& f) { f["schemes"][0]["keys"][0]["red"] = 2.5; }),
         FileRefusal::badField, "schemes[0].keys[0].red"},
        {"key twice",
         edited([](Json& f) { f["schemes"][0]["keys"].push_back(f["schemes"][0]["keys"][0]); }),
         FileRefusal::duplicate, "schemes[0].keys[3] \"q\""},
        {"code beside the wrong key",
         edited([](Json& f) { f["schemes"][0]["keys"][0]["keyCode"] = 21; }), FileRefusal::codeMismatch,
         "schemes[0].keys[0].keyCode = 21"},
        {"NUL in a name", edited([](Json& f) { f["schemes"][2]["name"] = std::string("Da\0rk", 5); }),
         FileRefusal::badName, "schemes[2].name"},
        {"NUL in a key name",
         edited([](Json& f) { f["schemes"][0]["keys"][0]["key"] = std::string("q\0", 2); }),
         FileRefusal::badName, "schemes[0].keys[0].key"},
        {"empty name", edited([](Json& f) { f["schemes"][2]["name"] = ""; }), FileRefusal::badName,
         "schemes[2].name"},
        // The last scheme is refused after the others were read: none of them is kept.
        {"a bad last scheme",
         edited([](Json& f) { f["schemes"].push_back(Json::parse(R"({"name": "x"})")); }),
         FileRefusal::badField, "schemes[3].keys"},
    };

    // Both the raw file bytes and the table rows are compared, so even a write that was later
    // undone but left the file changed would be caught.
    const std::string path = store().filePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> before = coretest::fileBytes(path);
        const std::vector<std::string> rowsBefore = coretest::tableContents(path);
        keyboard_.clearObservations();
        const SchemeImportResult result = SchemeFile(core()).importSchemes(c.text);
        EXPECT_EQ(result.result, EditResult::invalid);
        EXPECT_EQ(result.refusal, c.kind) << result.message;
        // find of an empty detail returns 0, so cases with "" require only that the refusal kind
        // match.
        EXPECT_NE(result.detail.find(c.detail), std::string::npos) << result.detail;
        EXPECT_FALSE(result.message.empty());
        // No case may report imported schemes, even one refused only after earlier schemes were
        // read.
        EXPECT_TRUE(result.schemes.empty());
        EXPECT_EQ(coretest::fileBytes(path), before);
        EXPECT_EQ(coretest::tableContents(path), rowsBefore);
        EXPECT_TRUE(downloads().empty());
    }
}

TEST_F(SchemeFileTest, AWriteTheStoreRefusesLeavesNoPartOfTheImport) {
    const std::string text = exported(makeSchemes());
    // A connection of its own, whose statements are prepared while the denial holds.
    core().openStore(DeviceSQLite::kFactoryLanguage);
    ASSERT_TRUE(core().storeOpen());
    // The table contents are snapshotted before the denied import, to prove afterwards that
    // nothing from it stayed.
    const std::string path = store().filePath();
    const std::vector<std::string> before = coretest::tableContents(path);
    keyboard_.clearObservations();
    SchemeImportResult result;
    {
        // The first scheme's colours are refused after its own row was written.
        storetest::SqlDenial::Scope denial(SQLITE_INSERT, "t_userlight_leddata");
        result = SchemeFile(core()).importSchemes(text);
    }
    // Both the edit result and the refusal report notStored, which tells a store failure apart
    // from a bad file.
    EXPECT_EQ(result.result, EditResult::notStored);
    EXPECT_EQ(result.refusal, FileRefusal::notStored);
    EXPECT_TRUE(result.schemes.empty());
    // Unchanged tables show that the first scheme's row, written before its colours were refused,
    // was not kept.
    EXPECT_EQ(coretest::tableContents(path), before);
    // A refused import sends nothing to the keyboard.
    EXPECT_TRUE(downloads().empty());
}

}  // namespace
