// korvelinctl run as a process on the virtual keyboard, each test with its own data folder: what
// the store holds afterwards (read through the core) and what the keyboard took (the report log
// replayed into a virtual keyboard and decoded).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Catalogue/KeyCode.h"
#include "Core/KeyboardCore.h"
#include "Core/StoreFile.h"
#include "CtlTestSupport.h"
#include "DownloadNames.h"
#include "Language/LanguageText.h"
#include "Protocol/SlotTables.h"
#include "SQLite/DeviceSQLite.h"
#include "StartedProgram.h"
#include "VirtualConfigKeyboard.h"

namespace {

using ctltest::QuietHost;
using ctltest::replay;

using startup_test::Finished;
using startup_test::runToEnd;

// Exit statuses the tests expect from korvelinctl. kUnreachable covers an unreadable file, a file
// of the wrong kind and a store that another run is changing. kUsage covers a malformed command
// line. kNotFound covers an unknown profile, scheme, key, function, macro or effect.
constexpr int kDone = 0;
constexpr int kUnreachable = 1;
constexpr int kUsage = 2;
constexpr int kNotFound = 3;
// ctl() adds kVirtualKeyboard to every run and adds kReportLogOption only when the caller passes a
// log path.
constexpr const char* kVirtualKeyboard = "--virtual-keyboard";
constexpr const char* kReportLogOption = "--report-log";
// The store's folder relative to the test directory. It matches XDG_DATA_HOME being set to
// dir_/data in SetUp, so storeBytes() reads the same file that the core and the child runs use.
constexpr const char* kStoreFolder = "data/com.tessaro.korvelin/db";
// The line the window prints once it has its keyboard. It must be absent while the window waits
// and present after it starts.
constexpr const char* kWindowConnected = "init: connect success";

// The reply line a start gets from the instance at `socketPath` to "probe"; empty when nobody
// listens there or it closed without a reply.
QByteArray probeReply(const QString& socketPath) {
    // The socket is opened with SOCK_CLOEXEC, so the windows and runs started later in the same
    // test do not inherit it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    // The path is copied without its terminator. The zeroed sockaddr_un supplies one, provided the
    // path is shorter than sun_path.
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    QByteArray reply;
    // A reply is awaited only when the connection succeeds and all 6 bytes of "probe\n" are sent.
    // MSG_NOSIGNAL keeps a peer that has already closed from raising SIGPIPE in the test process.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, "probe\n", 6, MSG_NOSIGNAL) == 6) {
        char buffer[256];
        pollfd watch{fd, POLLIN, 0};
        // Reading stops at the first newline, at a poll timeout of kWaitMs, or when recv returns 0
        // or an error. For example, a busy run's single write "busy: korvelinctl is changing the
        // store\n" ends the loop after one pass.
        while (!reply.contains('\n') && ::poll(&watch, 1, startup_test::kWaitMs) == 1) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            reply.append(buffer, n);
        }
    }
    ::close(fd);
    // The reply is empty when the connection or the send failed, so a caller polling with
    // waitUntil simply tries again.
    return reply;
}

// Each test gets a fresh temporary folder. env_ is the environment for every child process: the
// window and korvelinctl runs.
class CtlTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp stops the test before its body runs. That happens if the folder is
    // invalid or the first run does not end with kDone.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        env_ = startup_test::environmentIn(dir_);
        // The instance socket lives inside the test's folder, so concurrent tests never meet each
        // other's window or run. Later tests probe the same dir_/instance path.
        env_.insert("KORVELIN_INSTANCE_SOCKET", dir_.filePath("instance"));
        // Fixes the children's locale so their output does not depend on the machine running the
        // tests.
        env_.insert("LC_ALL", "en_US.UTF-8");
        // The test's own core reads the same store.
        qputenv("XDG_DATA_HOME", dir_.filePath("data").toLocal8Bit());
        // A first run makes the store, as the window's first start would.
        ASSERT_EQ(ctl({"status"}).status, kDone);
    }

    // The arguments are taken by value so the appended options never alter the caller's list. The
    // result carries the exit status plus the captured out and err texts.
    Finished ctl(QStringList arguments, const QString& reportLog = {}) {
        arguments << kVirtualKeyboard;
        if (!reportLog.isEmpty()) arguments << kReportLogOption << reportLog;
        return runToEnd(QStringLiteral(KORVELINCTL_BINARY), arguments, env_);
    }

    // Runs `change` on a core over the store (no keyboard), the current profile the stored one.
    void withCore(const std::function<void(korvelin::KeyboardCore&)>& change) {
        // The core is built over the same store file as the child runs, with a host that is not
        // connected to any keyboard.
        QuietHost host;
        korvelin::KeyboardCore core(host, korvelin::kKeyboardStoreFile);
        // The store must open, and the ASSERT enforces it. Because the ASSERT sits inside this
        // helper, a failure returns only from withCore, and the calling test goes on.
        core.openStore(DeviceSQLite::kFactoryLanguage);
        ASSERT_TRUE(core.storeOpen());
        // Profile 1 is used when the store has no stored selection. After ProfileSelect, this
        // picks profile 2, so check() reads the selected profile's lighting.
        core.selectProfile(core.profiles().storedSelection().value_or(1));
        // The core lives only until withCore returns, so a later ctl run is not sharing the store
        // with it.
        change(core);
    }

    // Returns the store file's raw bytes, or an empty array when it cannot be opened. Refusal
    // checks compare these byte for byte, so any write to the store shows up as a difference.
    QByteArray storeBytes() {
        QFile store(dir_.filePath(kStoreFolder) + '/' + korvelin::kKeyboardStoreFile);
        return store.open(QIODevice::ReadOnly) ? store.readAll() : QByteArray();
    }

    // QTemporaryDir removes the folder, including the store and every log, when the fixture is
    // destroyed.
    QTemporaryDir dir_;
    QProcessEnvironment env_;
};

// ---- Every command end to end ----

struct CommandCase {
    // Becomes the parameterised test's name through the INSTANTIATE lambda, so it must be unique
    // and a valid test-name identifier.
    const char* name;
    // Prepares the store (a second profile, a scheme, a key already set).
    std::function<void(korvelin::KeyboardCore&)> prepare;
    // Given to ctl(), which appends the virtual-keyboard and report-log options.
    QStringList arguments;
    // Download names decoded from the report log, in order, as downloadsOf returns them. The list
    // must match exactly, so an extra or missing download fails the case.
    std::vector<std::string> downloads;
    // Checks the store (through a core) and the keyboard's decoded memory.
    std::function<void(korvelin::KeyboardCore&, const vkb::KeyboardMemory&)> check;
};

// By the catalogue's standard name.
int slotOf(const char* keyName) {
    // Maps a catalogue name to its key code, then that code to key_index, the slot used to index
    // keyTable rows and keyColours. The name must be present in the name map and its code in the
    // code map.
    return KB_108K_SuperKeyCodeMap()
        .at(KB_108K_SuperKeyNameMap().find(keyName)->second.key_code)
        .key_index;
}

// Store assignments are keyed by this code, and a keyboard slot's usage holds it. KeyToAnotherKey
// compares slot.usage with codeOf("b").
std::int64_t codeOf(const char* keyName) {
    return KB_108K_SuperKeyNameMap().find(keyName)->second.key_code;
}

const std::vector<CommandCase>& commandCases() {
    using korvelin::KeyLayer;
    // Built once as a static. ValuesIn copies each case into the parameter set.
    static const std::vector<CommandCase> cases{
        {"GameModeOn",
         nullptr,
         {"gamemode", "on"},
         {"system"},
         [](korvelin::KeyboardCore& core, const vkb::KeyboardMemory& memory) {
             EXPECT_TRUE(core.system().gameMode().gameMode);
             ASSERT_TRUE(memory.systemSettings);
             EXPECT_TRUE(memory.systemSettings->gameMode);
         }},
        {"GameModeOff",
         [](korvelin::KeyboardCore& core) {
             // Game mode is switched on first, so "off" is a real change that has to reach the
             // store and the keyboard.
             ASSERT_EQ(core.system().setGameMode(true), korvelin::EditResult::done);
         },
         {"gamemode", "off"},
         {"system"},
         [](korvelin::KeyboardCore& core, const vkb::KeyboardMemory& memory) {
             EXPECT_FALSE(core.system().gameMode().gameMode);
             ASSERT_TRUE(memory.systemSettings);
             EXPECT_FALSE(memory.systemSettings->gameMode);
         }},
        {"EffectWithParameters",
         nullptr,
         {"light", "effect", "breath", "--colour", "102030", "--brightness", "9", "--speed", "3"},
         // The effect's selection and its parameters go out as one lighting mode: the second
         // replaces the first while it waits.
         {"lighting"},
         [](korvelin::KeyboardCore& core, const vkb::KeyboardMemory& memory) {
             // Mode 7 is the effect that "status --json" names "Breath" in
             // StatusAsJsonParsesAndNamesTheLighting.
             constexpr std::int64_t kBreath = 7;
             EXPECT_EQ(core.lighting().selectedEffect(), kBreath);
             const auto settings = core.lighting().settings(kBreath);
             ASSERT_TRUE(settings);
             // "--colour 102030" is read as hex pairs: red 0x10, green 0x20, blue 0x30. Brightness
             // 9 and speed 3 are stored beside them.
             EXPECT_EQ(std::tie(settings->red, settings->green, settings->blue, settings->brightness,
                                settings->speed),
                       std::make_tuple(0x10, 0x20, 0x30, 9, 3));
             ASSERT_TRUE(memory.lightMode);
             EXPECT_EQ(memory.lightMode->mode, kBreath);
             EXPECT_EQ(std::tie(memory.lightMode->red, memory.lightMode->green, memory.lightMode->blue),
                       std::make_tuple(0x10, 0x20, 0x30));
             EXPECT_EQ(memory.lightMode->brightness, 9);
         }},
        {"EffectByItsNameWithASpace",
         nullptr,
         {"light", "effect", "Close Backlight"},
         {"lighting"},
         [](korvelin::KeyboardCore& core, const vkb::KeyboardMemory& memory) {
             // "Close Backlight" arrives as one argument containing a space and resolves to effect
             // 0, both in the store and in the keyboard's light mode.
             EXPECT_EQ(core.lighting().selectedEffect(), 0);
             ASSERT_TRUE(memory.lightMode);
             EXPECT_EQ(memory.lightMode->mode, 0);
         }},
        {"KeyToAnotherKey",
         nullptr,
         {"key", "set", "a", "b"},
         {"keys top"},
         [](korvelin::KeyboardCore& core, const vkb::KeyboardMemory& memory) {
             // Stored under profile 1, top layer, keyed by a's code. On the keyboard, the top
             // layer is keyTable[0], indexed by a's slot.
             const auto stored = core.keys().assignment(1, KeyLayer::top, codeOf("a"));
             ASSERT_TRUE(stored);
             EXPECT_EQ(stored->kind, MacroType::keyboardFunction);
             EXPECT_EQ(stored->value, codeOf("b"));
             ASSERT_TRUE(memory.keyTable[0]);
             const vkb::KeySlotMeaning& slot =
                 (*memory.keyTable[0])[static_cast<std::size_t>(slotOf("a"))];
             EXPECT_EQ(slot.kind, protocol::kSlotKeyboard);
             EXPECT_EQ(slot.usage, codeOf("b"));
         }},
        {"KeyToMouseOnTheFnLayer",
         nullptr,
         {"key", "set", "escape", "Mouse:Left Click", "--layer", "fn"},
         {"keys fn"},
         [](korvelin::KeyboardCore& core, const vkb::KeyboardMemory& memory) {
             // "Mouse:Left Click" is stored as a mouse assignment with value 1 on the fn layer
             // only. The top layer stays unset, and the keyboard's fn table is keyTable[1].
             const auto stored = core.keys().assignment(1, KeyLayer::fn, codeOf("escape"));
             ASSERT_TRUE(stored);
             EXPECT_EQ(stored->kind, MacroType::mouse);
             EXPECT_EQ(stored->value, 1);
             EXPECT_FALSE(core.keys().assignment(1, KeyLayer::top, codeOf("escape")));
             ASSERT_TRUE(memory.keyTable[1]);
             const vkb::KeySlotMeaning& slot =
                 (*memory.keyTable[1])[static_cast<std::size_t>(slotOf("escape"))];
             EXPECT_EQ(slot.kind, protocol::kSlotMouse);
             EXPECT_EQ(slot.mouseCode, 1);
         }},
        {"KeyDisabled",
         nullptr,
         {"key", "set", "caps_lock", "Disable Keys"},
         {"keys top"},
         [](korvelin::KeyboardCore& core, const vkb::KeyboardMemory& memory) {
             // The command line spells the key "caps_lock" while the catalogue name is "capsLock".
             // Both must resolve to the same key.
             const auto stored = core.keys().assignment(1, KeyLayer::top, codeOf("capsLock"));
             ASSERT_TRUE(stored);
             EXPECT_EQ(stored->kind, MacroType::disabled);
             ASSERT_TRUE(memory.keyTable[0]);
             EXPECT_EQ((*memory.keyTable[0])[static_cast<std::size_t>(slotOf("capsLock"))].kind,
                       protocol::kSlotDisabled);
         }},
        {"KeyReset",
         [](korvelin::KeyboardCore& core) {
             // Gives a a stored mapping to b, so that the reset has something to remove.
             // Afterwards there is no stored assignment, and the keyboard slot reads as empty.
             auto assignment = korvelin::KeyAssignment::defaultFor(codeOf("a"), korvelin::KeyLayer::top);
             assignment.kind = MacroType::keyboardFunction;
             assignment.value = codeOf("b");
             ASSERT_EQ(core.keys().assign(1, assignment), korvelin::EditResult::done);
         },
         {"key", "reset", "a"},
         {"keys top"},
         [](korvelin::KeyboardCore& core, const vkb::KeyboardMemory& memory) {
             EXPECT_FALSE(core.keys().assignment(1, KeyLayer::top, codeOf("a")));
             ASSERT_TRUE(memory.keyTable[0]);
             EXPECT_EQ((*memory.keyTable[0])[static_cast<std::size_t>(slotOf("a"))].kind,
                       protocol::kSlotEmpty);
         }},
        {"KeyToMacro",
         [](korvelin::KeyboardCore& core) {
             // The macro must exist before "Macro:Greeting" can resolve. "Macro:None" in the
             // NotFound cases shows that an unknown macro name gives kNotFound.
             ASSERT_EQ(core.macros().add("Greeting").result, korvelin::EditResult::done);
         },
         {"key", "set", "f1", "Macro:Greeting"},
         {"keys top"},
         [](korvelin::KeyboardCore& core, const vkb::KeyboardMemory& memory) {
             const auto stored = core.keys().assignment(1, KeyLayer::top, codeOf("f1"));
             ASSERT_TRUE(stored);
             EXPECT_EQ(stored->kind, MacroType::macro);
             EXPECT_EQ(stored->text, "Greeting");
             ASSERT_TRUE(memory.keyTable[0]);
             EXPECT_EQ((*memory.keyTable[0])[static_cast<std::size_t>(slotOf("f1"))].kind,
                       protocol::kSlotMacro);
         }},
        {"ProfileSelect",
         [](korvelin::KeyboardCore& core) {
             // A second profile to select. Selecting it sends that profile's top key table and its
             // lighting; the light mode sent equals profile 2's selected effect.
             ASSERT_EQ(core.profiles().add("Second").result, korvelin::EditResult::done);
         },
         {"profile", "select", "2"},
         {"keys top", "lighting"},
         [](korvelin::KeyboardCore& core, const vkb::KeyboardMemory& memory) {
             EXPECT_EQ(core.profiles().storedSelection(), 2);
             EXPECT_TRUE(memory.keyTable[0]);
             ASSERT_TRUE(memory.lightMode);
             EXPECT_EQ(memory.lightMode->mode, core.lighting().selectedEffect());
         }},
        {"SchemeApply",
         [](korvelin::KeyboardCore& core) {
             // The scheme colours key a pure red, and effect 1 is selected first. The apply must
             // then both set per-key colours and switch the keyboard to user lighting.
             const auto added = core.schemes().add("Night");
             ASSERT_EQ(added.result, korvelin::EditResult::done);
             const korvelin::KeyColour red{codeOf("a"), {255, 0, 0}};
             ASSERT_EQ(core.schemes().apply(added.id, std::span(&red, 1)), korvelin::EditResult::done);
             ASSERT_EQ(core.lighting().selectEffect(1, korvelin::ChosenBy::user),
                       korvelin::EditResult::done);
         },
         {"scheme", "apply", "night"},
         {"colours", "user lighting"},
         [](korvelin::KeyboardCore& core, const vkb::KeyboardMemory& memory) {
             EXPECT_NE(core.schemes().lastChosen(), korvelin::KeyboardCore::kActiveLightEffect);
             ASSERT_TRUE(memory.keyColours);
             // Red 255, green 0, blue 0 are packed as 0xRRGGBB, giving 0xFF0000.
             EXPECT_EQ((*memory.keyColours)[static_cast<std::size_t>(slotOf("a"))], 0xFF0000u);
             ASSERT_TRUE(memory.lightMode);
             EXPECT_TRUE(memory.lightMode->userLighting());
         }},
    };
    return cases;
}

// Each CommandCase runs in its own CtlTest fixture, so every case starts from a fresh store
// created by SetUp.
class CtlCommandTest : public CtlTest, public ::testing::WithParamInterface<CommandCase> {};

// Order: prepare through a short-lived core, run the command with a report log, and require exit
// kDone with an empty stderr. Then replay the log into a fresh virtual keyboard, compare the
// download names, and require no protocol problems. Finally check the store and the keyboard
// memory through a new core.
TEST_P(CtlCommandTest, IsStoredAndReachesTheKeyboard) {
    const CommandCase& c = GetParam();
    if (c.prepare) withCore(c.prepare);
    const QString log = dir_.filePath("reports.log");
    const Finished run = ctl(c.arguments, log);
    ASSERT_EQ(run.status, kDone) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();

    // A fresh virtual keyboard, so its memory holds only what this run's log sent.
    vkb::VirtualConfigKeyboard keyboard;
    replay(log, keyboard);
    EXPECT_EQ(testsupport::downloadsOf(keyboard), c.downloads);
    // Protocol problems found during the replay are printed if present.
    EXPECT_TRUE(keyboard.problems().empty()) << ::testing::PrintToString(keyboard.problems());
    withCore([&](korvelin::KeyboardCore& core) { c.check(core, keyboard.memory()); });
}

// Test names come from CommandCase::name, e.g.
// Commands/CtlCommandTest.IsStoredAndReachesTheKeyboard/GameModeOn.
INSTANTIATE_TEST_SUITE_P(Commands, CtlCommandTest, ::testing::ValuesIn(commandCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Reading commands ----

TEST_F(CtlTest, StatusAsJsonParsesAndNamesTheLighting) {
    // Effect 7 is written straight into the store. Status must then report the virtual keyboard as
    // present, profile 1, mode 7 under the name "Breath", and lighting "effect".
    withCore([](korvelin::KeyboardCore& core) {
        ASSERT_EQ(core.lighting().selectEffect(7, korvelin::ChosenBy::user), korvelin::EditResult::done);
    });
    const Finished run = ctl({"status", "--json"});
    ASSERT_EQ(run.status, kDone) << run.err.toStdString();
    const nlohmann::json status = nlohmann::json::parse(run.out.toStdString());
    EXPECT_EQ(status.at("keyboard"), true);
    EXPECT_EQ(status.at("profile").at("id"), 1);
    EXPECT_EQ(status.at("effect").at("mode"), 7);
    EXPECT_EQ(status.at("effect").at("name"), "Breath");
    EXPECT_EQ(status.at("lighting"), "effect");
}

TEST_F(CtlTest, ListsNameWhatTheStoreHolds) {
    withCore([](korvelin::KeyboardCore& core) {
        ASSERT_EQ(core.profiles().add("Games").result, korvelin::EditResult::done);
        ASSERT_EQ(core.macros().add("Greeting").result, korvelin::EditResult::done);
        ASSERT_EQ(core.schemes().add("Night").result, korvelin::EditResult::done);
    });
    // Each profile line is "id<TAB>name". The selected profile's line carries "\tcurrent", and the
    // added profile appears as id 2.
    const Finished profiles = ctl({"profile", "list"});
    EXPECT_EQ(profiles.status, kDone);
    EXPECT_TRUE(profiles.out.contains("\tcurrent\n")) << profiles.out.toStdString();
    EXPECT_TRUE(profiles.out.contains("2\tGames\n")) << profiles.out.toStdString();
    const Finished macros = ctl({"macro", "list"});
    // Macro and scheme lists must end with the item just added, so the newest entry is listed
    // last.
    EXPECT_TRUE(macros.out.endsWith("\tGreeting\n")) << macros.out.toStdString();
    const Finished schemes = ctl({"scheme", "list"});
    EXPECT_TRUE(schemes.out.endsWith("\tNight\n")) << schemes.out.toStdString();
}

// ---- Refusals: the exit status, a message, and the store as it was ----

struct RefusalCase {
    QStringList arguments;
    int status;
};

class CtlRefusalTest : public CtlTest, public ::testing::WithParamInterface<RefusalCase> {};

// Each refusal must exit with the expected status, prefix stderr with "korvelinctl: ", leave the
// store byte-identical, and send no download.
TEST_P(CtlRefusalTest, LeavesTheStoreAsItWas) {
    const QByteArray before = storeBytes();
    // Guards the comparison: the store exists because SetUp's status run created it.
    ASSERT_FALSE(before.isEmpty());
    const QString log = dir_.filePath("reports.log");
    const Finished run = ctl(GetParam().arguments, log);
    EXPECT_EQ(run.status, GetParam().status) << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith("korvelinctl: ")) << run.err.toStdString();
    EXPECT_EQ(storeBytes(), before);
    vkb::VirtualConfigKeyboard keyboard;
    // A refused run may never open its keyboard, so the log is replayed only when it exists. An
    // absent log counts as no downloads.
    if (QFile::exists(log)) replay(log, keyboard);
    EXPECT_TRUE(testsupport::downloadsOf(keyboard).empty());
}

// Command lines refused as usage errors. "01" fails on its leading zero, and a trailing "2" fails
// as an extra argument. Brightness 16 is above its range (the message in SaysItInTheStoresLanguage
// gives 0-15), and --speed -1 is refused. A colour needs exactly six hex digits without a sign.
// Options are refused on commands they don't belong to, and an option is refused without its
// value. Export and import are refused without a file. Only an unreadable import file gives
// kUnreachable.
INSTANTIATE_TEST_SUITE_P(
    BadCommandLines, CtlRefusalTest,
    ::testing::Values(RefusalCase{{}, kUsage}, RefusalCase{{"bogus"}, kUsage},
                      RefusalCase{{"profile"}, kUsage}, RefusalCase{{"profile", "select", "x"}, kUsage},
                      RefusalCase{{"profile", "select", "01"}, kUsage},
                      RefusalCase{{"profile", "select", "1", "2"}, kUsage},
                      RefusalCase{{"light", "effect", "Static", "--brightness", "16"}, kUsage},
                      RefusalCase{{"light", "effect", "Static", "--speed", "-1"}, kUsage},
                      RefusalCase{{"light", "effect", "Static", "--colour", "12345"}, kUsage},
                      RefusalCase{{"light", "effect", "Static", "--colour", "GG0000"}, kUsage},
                      RefusalCase{{"light", "effect", "Static", "--colour", "-10000"}, kUsage},
                      RefusalCase{{"light", "effect", "Static", "--direction", "sideways"}, kUsage},
                      RefusalCase{{"light", "effect", "Static", "--random", "yes"}, kUsage},
                      RefusalCase{{"light", "effect", "Static", "--brightness"}, kUsage},
                      RefusalCase{{"key", "set", "a"}, kUsage},
                      RefusalCase{{"key", "set", "a", "b", "--layer", "x"}, kUsage},
                      RefusalCase{{"gamemode", "maybe"}, kUsage},
                      RefusalCase{{"status", "--colour", "112233"}, kUsage},
                      RefusalCase{{"status", "--bogus"}, kUsage},
                      RefusalCase{{"gamemode", "on", "--json"}, kUsage},
                      RefusalCase{{"profile", "export", "1"}, kUsage},
                      RefusalCase{{"profile", "import"}, kUsage},
                      RefusalCase{{"profile", "import", "/nonexistent/p.korvelin.json"}, kUnreachable}));

// Profile 1 maps a to b before it is exported with its schemes. Importing that file adds profile
// 2, named "Configuration File 1 (2)", whose top-layer assignment for a has the same kind and
// value.
TEST_F(CtlTest, AnExportedProfileImportsAsANewProfile) {
    ASSERT_EQ(ctl({"key", "set", "a", "b"}).status, kDone);
    const QString file = dir_.filePath("first.korvelin.json");
    const Finished exported = ctl({"profile", "export", "1", file, "--schemes"});
    ASSERT_EQ(exported.status, kDone) << exported.err.toStdString();
    const Finished imported = ctl({"profile", "import", file});
    ASSERT_EQ(imported.status, kDone) << imported.err.toStdString();
    EXPECT_EQ(imported.out.toStdString(), "2\tConfiguration File 1 (2)\n");
    withCore([](korvelin::KeyboardCore& core) {
        const auto original = core.keys().assignment(1, korvelin::KeyLayer::top, codeOf("a"));
        const auto copy = core.keys().assignment(2, korvelin::KeyLayer::top, codeOf("a"));
        ASSERT_TRUE(original && copy);
        EXPECT_EQ(copy->value, original->value);
        EXPECT_EQ(copy->kind, original->kind);
    });

    // A file that is not a profile is refused and changes nothing.
    QFile bad(dir_.filePath("bad.korvelin.json"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Valid JSON whose "format" is not a profile's. It must be refused with kUnreachable and a
    // message naming the expected kind, and the store must not change.
    bad.write(R"({"format": "something else", "version": 1})");
    bad.close();
    const QByteArray before = storeBytes();
    const Finished refused = ctl({"profile", "import", bad.fileName()});
    EXPECT_EQ(refused.status, kUnreachable);
    EXPECT_EQ(refused.err.toStdString(), "korvelinctl: " + bad.fileName().toStdString() +
                                             ": The file is not of the kind \"korvelin-profile\".\n");
    EXPECT_EQ(storeBytes(), before);
}

TEST_F(CtlTest, ExportedSchemesImportAsNewSchemes) {
    withCore([](korvelin::KeyboardCore& core) {
        for (const char* name : {"Evening", "Night"}) {
            // Evening and Night get ids 1 and 2, and key a differs only in red (255 against 1).
            // That makes the copies below distinguishable.
            const korvelin::SchemeModel::Added added = core.schemes().add(name);
            ASSERT_EQ(added.result, korvelin::EditResult::done);
            const std::vector<korvelin::KeyColour> colours{
                {codeOf("a"), {name[0] == 'E' ? 255 : 1, 2, 3}}};
            ASSERT_EQ(core.schemes().apply(added.id, colours), korvelin::EditResult::done);
        }
    });
    const QString all = dir_.filePath("all.korvelin-schemes.json");
    const QString night = dir_.filePath("night.korvelin-schemes.json");
    ASSERT_EQ(ctl({"scheme", "export", all}).status, kDone);
    // "--name night" picks the scheme named "Night", again regardless of case. An unknown name
    // gives kNotFound and exports nothing.
    ASSERT_EQ(ctl({"scheme", "export", night, "--name", "night"}).status, kDone);
    EXPECT_EQ(ctl({"scheme", "export", night, "--name", "Nope"}).status, kNotFound);

    const Finished imported = ctl({"scheme", "import", all});
    ASSERT_EQ(imported.status, kDone) << imported.err.toStdString();
    // Importing both schemes adds ids 3 and 4 with " (2)" appended. Importing Night once more
    // gives id 5 "Night (3)", so the suffix counts past copies already present.
    EXPECT_EQ(imported.out.toStdString(), "3\tEvening (2)\n4\tNight (2)\n");
    const Finished one = ctl({"scheme", "import", night});
    ASSERT_EQ(one.status, kDone) << one.err.toStdString();
    EXPECT_EQ(one.out.toStdString(), "5\tNight (3)\n");
    withCore([](korvelin::KeyboardCore& core) {
        // Imported copies keep their key colours: 3 matches 1 and 5 matches 2, while 1 and 2 stay
        // different.
        EXPECT_EQ(core.schemes().keyColours(3), core.schemes().keyColours(1));
        EXPECT_EQ(core.schemes().keyColours(5), core.schemes().keyColours(2));
        EXPECT_NE(core.schemes().keyColours(1), core.schemes().keyColours(2));
    });

    // A profile file is not a scheme file: refused, nothing changed.
    const QString profile = dir_.filePath("p.korvelin.json");
    // A profile export fed to scheme import must be refused by its kind, just as the reverse is in
    // AnExportedProfileImportsAsANewProfile.
    ASSERT_EQ(ctl({"profile", "export", "1", profile}).status, kDone);
    const QByteArray before = storeBytes();
    const Finished refused = ctl({"scheme", "import", profile});
    EXPECT_EQ(refused.status, kUnreachable);
    EXPECT_EQ(refused.err.toStdString(), "korvelinctl: " + profile.toStdString() +
                                             ": The file is not of the kind \"korvelin-schemes\".\n");
    EXPECT_EQ(storeBytes(), before);
}

// A second instantiation of the same refusal test. Unknown ids and names here must give kNotFound,
// not kUsage, and must still leave the store untouched.
INSTANTIATE_TEST_SUITE_P(NotFound, CtlRefusalTest,
                         ::testing::Values(RefusalCase{{"profile", "select", "9"}, kNotFound},
                                           RefusalCase{{"profile", "export", "9", "nine.korvelin.json"},
                                                       kNotFound},
                                           RefusalCase{{"scheme", "apply", "Nope"}, kNotFound},
                                           RefusalCase{{"key", "set", "nokey", "b"}, kNotFound},
                                           RefusalCase{{"key", "set", "a", "nofunction"}, kNotFound},
                                           RefusalCase{{"key", "set", "a", "Macro:None"}, kNotFound},
                                           RefusalCase{{"key", "set", "a", "Mouse:Nothing"}, kNotFound},
                                           RefusalCase{{"key", "reset", "nokey"}, kNotFound},
                                           RefusalCase{{"light", "effect", "Nope"}, kNotFound}));

TEST_F(CtlTest, SaysItInTheStoresLanguage) {
    withCore([](korvelin::KeyboardCore& core) {
        // Only the store's language changes. The runs' messages below must follow it, while the
        // "korvelinctl: " prefix and the file path stay as they are.
        ASSERT_EQ(core.system().setLanguage(kLanguageSimplifiedChinese), korvelin::EditResult::done);
    });
    const Finished run = ctl({"profile", "select", "9"});
    EXPECT_EQ(run.status, kNotFound);
    EXPECT_EQ(run.err.toStdString(), "korvelinctl: 没有此配置文件：9\n");

    // A refused profile file: the reason with its place in the file.
    const QString file = dir_.filePath("loud.korvelin.json");
    ASSERT_EQ(ctl({"profile", "export", "1", file, "--schemes"}).status, kDone);
    QFile edited(file);
    ASSERT_TRUE(edited.open(QIODevice::ReadWrite));
    QByteArray text = edited.readAll();
    // This relies on the export containing the exact text "\"brightness\": 15". If it were absent,
    // replace would change nothing and the import would succeed instead of being refused.
    text.replace("\"brightness\": 15", "\"brightness\": 16");
    // 15 and 16 have the same length, so rewriting from offset 0 overwrites the file exactly
    // without needing a truncate.
    edited.seek(0);
    edited.write(text);
    edited.close();
    const Finished refused = ctl({"profile", "import", file});
    EXPECT_EQ(refused.status, kUnreachable);
    // The refusal names the field path, the bad value and the allowed range. Here that is
    // lighting.effects[0].brightness = 16 against 0-15.
    EXPECT_EQ(refused.err.toStdString(),
              "korvelinctl: " + file.toStdString() +
                  ": 数值超出范围：lighting.effects[0].brightness = 16 (0-15)\n");
    EXPECT_EQ(
        ctl({"profile", "import", dir_.filePath("none.korvelin.json")}).err.toStdString(),
        "korvelinctl: " + dir_.filePath("none.korvelin.json").toStdString() + ": 无法读取该文件。\n");
}

// ---- One writer at a time ----

TEST_F(CtlTest, HandsTheCommandToARunningWindow) {
    // The window starts first, and the test waits until it has connected to its virtual keyboard.
    startup_test::Running window(QStringLiteral(KORVELIN_BINARY), {kVirtualKeyboard}, env_);
    ASSERT_TRUE(window.waitForLine("init: connect success")) << window.output().toStdString();
    const QString log = dir_.filePath("reports.log");
    // With a window running, the run hands "gamemode on" over and still exits kDone with an empty
    // stderr. The window stays up.
    const Finished run = ctl({"gamemode", "on"}, log);
    EXPECT_EQ(run.status, kDone) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_TRUE(window.running());
    // The window wrote it; this run opened neither the store nor the keyboard (nor its log).
    withCore([](korvelin::KeyboardCore& core) { EXPECT_TRUE(core.system().gameMode().gameMode); });
    // No log proves that this run never opened its own keyboard.
    EXPECT_FALSE(QFile::exists(log));
    const Finished status = ctl({"status", "--json"});
    ASSERT_EQ(status.status, kDone) << status.err.toStdString();
    EXPECT_EQ(nlohmann::json::parse(status.out.toStdString()).at("keyboard"), true);
    // A handed-over command still ends with the command's own status, here kNotFound for an
    // unknown profile.
    EXPECT_EQ(ctl({"profile", "select", "9"}).status, kNotFound);
}

// korvelinctl working alone holds the socket and says so: a window started meanwhile waits for
// it (neither taking its socket nor writing beside it, nor ending as if it had handed its start
// over) and starts once it has ended; another korvelinctl is told the store is busy. The run is
// held by its report log, a pipe that the test opens only when it lets the run go on.
TEST_F(CtlTest, AWindowStartedWhileItWorksAloneWaitsForItAndStartsAfter) {
    // The run's report log is a FIFO. Opening it for writing blocks until the test opens the read
    // end, so the run stays in the middle of its work until then.
    const QString held = dir_.filePath("held.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(held).constData(), 0600), 0);
    startup_test::Running first(QStringLiteral(KORVELINCTL_BINARY),
                                {"gamemode", "on", kVirtualKeyboard, kReportLogOption, held}, env_);
    const QString socket = dir_.filePath("instance");
    // The run is known to be working alone once it answers a probe on the instance socket with the
    // busy line.
    ASSERT_TRUE(first.waitUntil([&] {
        return probeReply(socket) == "busy: korvelinctl is changing the store\n";
    })) << first.output().toStdString();

    // Another run is turned away before it opens the store or its keyboard.
    const QString secondLog = dir_.filePath("second.log");
    // A second run is refused with kUnreachable and message text 1042, and it never creates its
    // report log.
    const Finished second = ctl({"gamemode", "on"}, secondLog);
    EXPECT_EQ(second.status, kUnreachable);
    EXPECT_EQ(second.err.toStdString(), "korvelinctl: " + languageText(1042, kLanguageEnglish) + "\n");
    EXPECT_FALSE(QFile::exists(secondLog));

    // The window quits once its first connection's downloads are done.
    const QString windowLog = dir_.filePath("window.log");
    // "--quit-after-connect" makes the window end with status 0 once its first connection's
    // downloads are done, so waitForEnd can return.
    startup_test::Running window(QStringLiteral(KORVELIN_BINARY),
                                 {kVirtualKeyboard, "--quit-after-connect", kReportLogOption, windowLog},
                                 env_);
    // The window prints message 1040, prefixed with "korvelin: ", while it waits for the running
    // korvelinctl.
    ASSERT_TRUE(
        window.waitForLine(QString::fromStdString("korvelin: " + languageText(1040, kLanguageEnglish))))
        << window.output().toStdString();
    // Waiting: it has opened neither its report log nor the keyboard, and nobody has changed the
    // store yet.
    EXPECT_TRUE(window.running());
    EXPECT_FALSE(window.output().contains(kWindowConnected));
    EXPECT_FALSE(QFile::exists(windowLog));
    // The first run has not stored game mode yet, so the store still holds it off.
    withCore([](korvelin::KeyboardCore& core) { EXPECT_FALSE(core.system().gameMode().gameMode); });

    const QString firstLog = dir_.filePath("first.log");
    {
        // Opening the read end lets the first run go on. readAll returns only when the writer side
        // closes, and the copy in first.log is kept for replay.
        QFile pipe(held);
        ASSERT_TRUE(pipe.open(QIODevice::ReadOnly));
        QFile copy(firstLog);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(pipe.readAll());  // until the run has ended
    }
    // The first run ends kDone. Only then does the window connect and quit with 0, without
    // reporting that the instance "does not answer".
    EXPECT_EQ(first.waitForEnd(), kDone) << first.output().toStdString();
    EXPECT_EQ(window.waitForEnd(), 0) << window.output().toStdString();
    EXPECT_TRUE(window.output().contains(kWindowConnected)) << window.output().toStdString();
    EXPECT_FALSE(window.output().contains("does not answer")) << window.output().toStdString();

    // korvelinctl's change is stored and reached its keyboard; the window, started after it,
    // found it in the store and sent it to its own keyboard.
    withCore([](korvelin::KeyboardCore& core) { EXPECT_TRUE(core.system().gameMode().gameMode); });
    // Both keyboards received game mode: the first from its own command, the window's from the
    // store it read after starting.
    for (const QString& log : {firstLog, windowLog}) {
        SCOPED_TRACE(log.toStdString());
        vkb::VirtualConfigKeyboard keyboard;
        replay(log, keyboard);
        ASSERT_TRUE(keyboard.memory().systemSettings);
        EXPECT_TRUE(keyboard.memory().systemSettings->gameMode);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Gives the Qt classes used by the tests an application object before any test runs.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
