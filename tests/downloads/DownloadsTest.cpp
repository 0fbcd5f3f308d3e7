// The download sequences against the virtual keyboard, on a store in a temporary folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "Helper/DeviceComm.h"
#include "Helper/ProcessReportLog.h"
#include "Helper/Sleeper.h"
#include "Protocol/ReportFormat.h"
#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/KeyboardViewSendKeyData.h"
#include "View/KeyboardVIew/KeyboardViewSendLightData.h"
#include "View/KeyboardVIew/KeyboardViewSendMacroData.h"
#include "SqlDenial.h"
#include "VirtualConfigKeyboard.h"

namespace {

namespace fs = std::filesystem;
using Codes = std::vector<std::uint8_t>;

// Counts pauses without waiting, so downloads run fast and tests can check how many protocol
// pauses a sequence makes.
class CountingSleeper : public Sleeper {
public:
    std::size_t count = 0;
    void pause(std::chrono::nanoseconds) override { ++count; }
};

class Downloads : public ::testing::Test {
protected:
    // XDG_DATA_HOME is set to a fresh folder before the store is opened by name, and TearDown
    // removes that folder.
    void SetUp() override {
        char pattern[] = "/tmp/kv-downloads-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
        db = std::make_unique<DeviceSQLite>("device_keyboard_81k_v2.sqlite3");
        ASSERT_TRUE(db->isOpen());
        // The transport talks to the virtual keyboard's configuration interface and pauses through
        // the counting sleeper; `link` bundles the store and the transport that every download
        // takes.
        comm = std::make_unique<DeviceComm>(keyboard.configInterface(),
                                            DeviceComm::Options{&sleeper, nullptr});
        link = {db.get(), comm.get()};
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Stores one key assignment; by default it goes on layer 0 of profile 1, the layer and profile
    // most downloads here send.
    void assign(std::int64_t key, std::int64_t type, std::int64_t value, std::int64_t value2 = 0,
                std::int64_t value3 = 0, std::int64_t layer = 0, std::int64_t profile = 1) {
        ProfileKey k;
        k.profId = profile;
        k.fnlayerId = layer;
        k.keyValue = key;
        k.macroType = type;
        k.macroValue = value;
        k.macro2Value = value2;
        k.macro3Value = value3;
        k.macroDesc = "x";
        ASSERT_GT(db->addKeyProfile(k), 0);
    }

    // Creates a macro and saves its events as (type, value) pairs; the id returned is checked for
    // nonzero by callers.
    std::int64_t addMacro(const std::vector<std::pair<int, int>>& events) {
        const std::int64_t id = db->addMacroProfile("m");
        MacroInfo info;
        EXPECT_TRUE(db->queryMacroInfo(id, info));
        std::vector<RecordInfo> records;
        for (const auto& [type, value] : events) {
            RecordInfo r;
            r.recordType = type;
            r.recordValue = value;
            r.recordDesc = "e";
            records.push_back(r);
        }
        EXPECT_TRUE(db->saveMacroRecords(info, records));
        return id;
    }

    // Only the data reports, in the order received, with commands left out.
    std::vector<protocol::Report> dataReports() const {
        std::vector<protocol::Report> data;
        for (const auto& r : keyboard.received())
            if (!r.isCommand) data.push_back(r.bytes);
        return data;
    }

    std::string dir_;
    vkb::VirtualConfigKeyboard keyboard;
    CountingSleeper sleeper;
    std::unique_ptr<DeviceSQLite> db;
    std::unique_ptr<DeviceComm> comm;
    KeyboardLink link;
};

// With no assignments stored, layer 0 gets nine reports of zeros, and only the last carries 0xAA
// 0x55 in its final two bytes. Layer 1 uses a different second command and fills its own key table
// slot.
TEST_F(Downloads, EmptyLayerSendsNineReportsOfZerosAndTheTrailer) {
    SendKeyMacroData(link, 1, 0);
    EXPECT_EQ(keyboard.commandCodes(), (Codes{0x18, 0x11, 0x02}));
    const auto data = dataReports();
    ASSERT_EQ(data.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i)
        for (std::size_t b = 0; b < 64; ++b)
            ASSERT_EQ(data[i][b], i == 8 && b >= 62 ? (b == 62 ? 0xAA : 0x55) : 0) << i << ":" << b;
    EXPECT_EQ(sleeper.count, 15u);  // 75 ms of protocol pauses
    EXPECT_TRUE(keyboard.problems().empty());

    keyboard.clearObservations();
    SendKeyMacroData(link, 1, 1);
    EXPECT_EQ(keyboard.commandCodes(), (Codes{0x18, 0x27, 0x02}));
    EXPECT_TRUE(keyboard.memory().keyTable[1].has_value());
}

// A layer whose assignments cannot be read is not sent: the keyboard keeps the table it has
// rather than getting an empty one.
TEST_F(Downloads, AKeyTableThatCannotBeReadIsNotSent) {
    // While `denied` is alive, reading t_keyprofile is refused, and nothing at all must reach the
    // keyboard, not even the first command.
    storetest::SqlDenial::install();
    DeviceSQLite store("device_keyboard_81k_v2.sqlite3");
    ASSERT_TRUE(store.isOpen());
    const storetest::SqlDenial::Scope denied(SQLITE_READ, "t_keyprofile");
    SendKeyMacroData(KeyboardLink{&store, comm.get()}, 1, 0);
    EXPECT_TRUE(keyboard.received().empty());
}

// Every logged line has the same length, 7 plus 128 characters; each command shows as a set
// followed by a get, each data report as a set alone.
TEST_F(Downloads, EveryTransferReachesTheProcessReportLog) {
    const std::string path = dir_ + "/reports.log";
    std::string error;
    ASSERT_TRUE(openProcessReportLog(path, error)) << error;
    // The first command is refused once, so it appears as two set and get pairs.
    keyboard.rejectNextCommands(1);
    SendKeyMacroData(link, 1, 0);
    closeProcessReportLog();

    std::ifstream in(path);
    std::string kinds;
    for (std::string line; std::getline(in, line);) {
        ASSERT_EQ(line.size(), 7u + 128u) << line;
        kinds += line.substr(0, 3) == "SET" ? 'S' : 'G';
    }
    // prepare refused and sent again, key-table command, 9 data reports, finish
    EXPECT_EQ(kinds,
              "SGSG"
              "SG"
              "SSSSSSSSS"
              "SG");
}

// Key values 41 and 58 to 66 land on table indices 1 to 10 in that order, one assignment kind
// each.
TEST_F(Downloads, AssignmentsRoundTripThroughTheKeyboard) {
    const std::int64_t m1 = addMacro({{2, 4}, {3, 4}});
    const std::int64_t m2 = addMacro({});
    const std::int64_t m3 = addMacro({{1, 20}, {2, 5}});
    ASSERT_TRUE(m1 && m2 && m3);
    assign(41, 3, 0x04, 0xE0);     // escape: Control+A
    assign(58, 3, 0xE5);           // f1: right Shift alone
    assign(59, 3, 504);            // f2: consumer 504
    assign(60, 2, 1);              // f3: disabled
    assign(61, 4, m3, 1, 5);       // f4: third macro, 5 times
    assign(62, 6, 6);              // f5: scroll down
    assign(63, 7, 5);              // f6: volume up
    assign(64, 8, 4);              // f7: copy
    assign(65, 1, 1);              // f8: default function
    assign(66, 3, 0x29, 0, 0, 1);  // f9 on the Fn layer only

    SendKeyMacroData(link, 1, 0);
    const auto table = keyboard.memory().keyTable[0];
    ASSERT_TRUE(table);
    const auto& t = *table;
    // key index -> expected meaning
    EXPECT_EQ(t[1].kind, 0x02);
    EXPECT_EQ(t[1].modifiers, 0x01);
    EXPECT_EQ(t[1].usage, 0x04);
    EXPECT_EQ(t[2].kind, 0x02);
    // A modifier usage alone goes into the modifier bits with no key usage.
    EXPECT_EQ(t[2].modifiers, 0x20);
    EXPECT_EQ(t[2].usage, 0);
    EXPECT_EQ(t[3].keyFunctionCode, 504);
    EXPECT_EQ(t[4].kind, 0x05);
    // Macro numbers are 0-based positions among the stored macros: m3 is the third, so 2; deleting
    // m1 below moves it to 1.
    EXPECT_EQ(t[5].macroNumber, 2);
    EXPECT_EQ(t[5].playMode, 1);
    EXPECT_EQ(t[5].loopCount, 5);
    EXPECT_EQ(t[6].mouseCode, 6);
    EXPECT_EQ(t[7].multimediaCode, 5);
    EXPECT_EQ(t[8].macShortcutCode, 4);
    // Assigning the default function leaves the slot empty, like an unassigned key.
    EXPECT_EQ(t[9].kind, 0);
    EXPECT_EQ(t[10].kind, 0) << "the Fn layer's assignment stays off the top layer";
    for (std::size_t k = 11; k < 143; ++k) EXPECT_EQ(t[k].kind, 0) << "slot " << k;

    SaveMacroToKeyboard(link);
    const auto macros = keyboard.memory().macros;
    ASSERT_TRUE(macros);
    using E = vkb::MacroEvent;
    // Wherever two consecutive events have no type-1 event between them, a {1, 10} event is
    // inserted: m1's two events become three, while m3, which starts with a type-1 event, is
    // unchanged. The empty macro is sent with its second flag false.
    const std::vector<vkb::DecodedMacro> expected = {
        {true, true, {E{2, 4}, E{1, 10}, E{3, 4}}},
        {true, false, {}},
        {true, true, {E{1, 20}, E{2, 5}}},
    };
    EXPECT_EQ(*macros, expected);
    EXPECT_TRUE(keyboard.problems().empty());

    // A deleted macro takes its key assignment along and moves the others up.
    ASSERT_TRUE(db->deleteMacroProfile(m1));
    SendKeyMacroData(link, 1, 0);
    EXPECT_EQ(keyboard.memory().keyTable[0]->at(5).macroNumber, 1);
}

// An empty macro store still sends a full sequence of eight data reports, and byte 8 of the second
// command matches that count.
TEST_F(Downloads, MacroTableSequenceAndSizeCheck) {
    SaveMacroToKeyboard(link);
    EXPECT_EQ(keyboard.commandCodes(), (Codes{0x19, 0x15, 0x02}));
    EXPECT_EQ(keyboard.received()[1].bytes[8], 8);
    EXPECT_EQ(dataReports().size(), 8u);
    EXPECT_EQ(sleeper.count, 6u + 8u + 2u);  // commands, data, the two extra pauses

    struct Case {
        int records;
        bool sent;
    };
    // A single macro of 624 records fails the size check and nothing is sent; 600 records pass.
    for (const Case c : {Case{624, false}, Case{600, true}}) {
        // Every stored macro is deleted first, so each case measures one macro alone.
        for (const auto& m : [&] {
                 std::vector<MacroInfo> v;
                 db->queryAllMacroData(v);
                 return v;
             }())
            ASSERT_TRUE(db->deleteMacroProfile(m.macroId));
        addMacro(std::vector<std::pair<int, int>>(static_cast<std::size_t>(c.records), {1, 1}));
        keyboard.clearObservations();
        SaveMacroToKeyboard(link);
        EXPECT_EQ(!keyboard.commandCodes().empty(), c.sent) << c.records << " records";
    }
}

TEST_F(Downloads, OversizedMacroTableIsNotSent) {
    // 500 key presses recorded without delays pass the size check but need 999 events.
    addMacro(std::vector<std::pair<int, int>>(500, {2, 4}));
    SaveMacroToKeyboard(link);
    EXPECT_TRUE(keyboard.commandCodes().empty());
}

// The four flags land in data bytes 1 to 4, fnfunction in byte 5 and sleeplight in byte 6, with
// 0xAA 0x55 at the end.
TEST_F(Downloads, SystemSettings) {
    ASSERT_TRUE(db->updateConfigData(1, "fnfunction", "1"));
    ASSERT_TRUE(db->updateConfigData(1, "sleeplight", "2"));
    SendSystemFunctionData(link, {true, true, false, true});
    EXPECT_EQ(keyboard.commandCodes(), (Codes{0x18, 0x17, 0x02}));
    const auto received = keyboard.received();
    ASSERT_EQ(received.size(), 4u);
    const protocol::Report finish = {0x04, 0x02, 0x01};
    EXPECT_EQ(received[3].bytes, finish);
    EXPECT_EQ(received[1].bytes[2], 0x01);
    protocol::Report data{0, 1, 1, 0, 1, 1, 2};
    data[62] = 0xAA;
    data[63] = 0x55;
    EXPECT_EQ(received[2].bytes, data);
    EXPECT_TRUE(keyboard.problems().empty());

    struct Case {
        const char* fn;
        const char* sleep;
        int fnByte, sleepByte;
    };
    // Empty text, text that is not a number, and 300 all give 0; 3 is kept.
    for (const Case c : {Case{"", "", 0, 0}, Case{"abc", "300", 0, 0}, Case{"0", "3", 0, 3}}) {
        ASSERT_TRUE(db->updateConfigData(1, "fnfunction", c.fn));
        ASSERT_TRUE(db->updateConfigData(1, "sleeplight", c.sleep));
        SendSystemFunctionData(link, {});
        const auto settings = keyboard.memory().systemSettings;
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->fnMode, c.fnByte) << c.fn;
        EXPECT_EQ(settings->sleepTime, c.sleepByte) << c.sleep;
    }
}

TEST_F(Downloads, LightingMode) {
    ASSERT_TRUE(db->writeLightProfile(1));
    lightData record;
    ASSERT_TRUE(db->queryLightInfo(1, 3, record));
    std::vector<std::uint8_t> bytes(record.data.begin(), record.data.end());
    bytes[1] = 255, bytes[2] = 0, bytes[3] = 0, bytes[8] = 0, bytes[9] = 15, bytes[10] = 12,
    bytes[11] = 0;
    ASSERT_TRUE(db->modifyLightData(1, 3, bytes));

    SendLightModeData(link, 1, 3);
    // The fourth command comes after the data and makes the keyboard apply the mode, as
    // appliedLightMode shows.
    EXPECT_EQ(keyboard.commandCodes(), (Codes{0x18, 0x13, 0x02, 0xF0}));
    const auto received = keyboard.received();
    protocol::Report expected{0x03, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x0F, 0x0C, 0, 0, 0, 0xAA, 0x55};
    EXPECT_EQ(received[2].bytes, expected);
    EXPECT_EQ(received[4].bytes, (protocol::Report{0x04, 0xF0}));
    const auto memory = keyboard.memory();
    ASSERT_TRUE(memory.appliedLightMode);
    EXPECT_EQ(memory.appliedLightMode->mode, 3);

    SendLightModeData(link, 1, 21);  // no such record: parameters stay 0
    EXPECT_EQ(keyboard.received().back().bytes[1], 0xF0);
    EXPECT_EQ(keyboard.memory().lightMode, (vkb::LightModeValues{21, 0, 0, 0, 0, 0, 0, 0}));
}

// 65408 is 0x00FF80; key 41 maps to light index 1, so the first data report carries index 1 then
// 0x00, 0xFF, 0x80 at bytes 4 to 7.
TEST_F(Downloads, PerKeyColoursThenUserLightingMode) {
    const std::int64_t scheme = db->addUserLight(1, "s");
    ASSERT_GT(scheme, 0);
    UserLightLEDData led;
    led.userlight_id = scheme;
    led.key_value = 41;  // escape, light index 1
    led.key_rgbvalue = 65408;
    ASSERT_NE(db->addUserLightLEDData(led), 0);

    SendUserLightLedData(link, scheme);
    EXPECT_EQ(keyboard.commandCodes(), (Codes{0x18, 0x23, 0x02, 0xF0, 0x18, 0x13, 0x02, 0xF0}));
    const auto received = keyboard.received();
    std::vector<std::size_t> dataRuns;
    // Counts the data reports between commands: nine for the colours, then one for the user
    // lighting mode.
    for (std::size_t i = 0, run = 0; i < received.size(); ++i) {
        if (!received[i].isCommand) ++run;
        if ((received[i].isCommand || i + 1 == received.size()) && run) {
            dataRuns.push_back(run);
            run = 0;
        }
    }
    EXPECT_EQ(dataRuns, (std::vector<std::size_t>{9, 1}));
    EXPECT_EQ((std::vector<std::uint8_t>(received[2].bytes.begin() + 4, received[2].bytes.begin() + 8)),
              (std::vector<std::uint8_t>{0x01, 0x00, 0xFF, 0x80}));
    const auto memory = keyboard.memory();
    ASSERT_TRUE(memory.keyColours);
    EXPECT_EQ(memory.keyColours->at(1), 0x00FF80u);
    EXPECT_EQ(memory.keyColours->at(56), 0u);
    ASSERT_TRUE(memory.appliedLightMode);
    EXPECT_TRUE(memory.appliedLightMode->userLighting());
    EXPECT_TRUE(keyboard.problems().empty());
}

// With no transport nothing is set; with device status 0 not even a get or a pause happens; with
// no store only the two lighting-mode downloads go out.
TEST_F(Downloads, NoTransportAbsentKeyboardAndNoStore) {
    const auto runAll = [](const KeyboardLink& l) {
        SendKeyMacroData(l, 1, 0);
        SaveMacroToKeyboard(l);
        SendSystemFunctionData(l, {});
        SendLightModeData(l, 1, 3);
        SendUserLightModeData(l);
        SendUserLightLedData(l, 1);
    };
    runAll({db.get(), nullptr});
    EXPECT_EQ(keyboard.setCount(), 0u);

    comm->setDeviceStatus(0);
    runAll(link);
    EXPECT_EQ(keyboard.setCount() + keyboard.getCount(), 0u);
    EXPECT_EQ(sleeper.count, 0u);
    comm->setDeviceStatus(1);

    // Without an open store only the downloads that read no store are sent.
    runAll({nullptr, comm.get()});
    EXPECT_EQ(keyboard.commandCodes(), (Codes{0x18, 0x13, 0x02, 0xF0, 0x18, 0x13, 0x02, 0xF0}));
}

// A command refused once is resent once and the download completes; when every command is refused,
// each is sent twice and the series goes on, so the keyboard records the data it did not accept.
TEST_F(Downloads, RefusedCommandIsSentOnceMoreAndTheDownloadCompletes) {
    assign(41, 2, 1);
    keyboard.rejectNextCommands(1);
    SendKeyMacroData(link, 1, 0);
    EXPECT_EQ(keyboard.commandCodes(), (Codes{0x18, 0x18, 0x11, 0x02}));
    EXPECT_EQ(keyboard.memory().keyTable[0]->at(1).kind, 0x05);
    EXPECT_TRUE(keyboard.problems().empty());

    // A keyboard that refuses everything gets each command twice and sees data it did not accept.
    keyboard.clearObservations();
    keyboard.setRejectAlways(true);
    SendKeyMacroData(link, 1, 0);
    EXPECT_EQ(keyboard.commandCodes(), (Codes{0x18, 0x18, 0x11, 0x11, 0x02, 0x02}));
    EXPECT_FALSE(keyboard.problems().empty());
}

// A failed set stops the data after two of nine reports, yet the closing command is still sent,
// and exactly one problem is recorded, naming how far the series got.
TEST_F(Downloads, FailedSetStopsTheSeriesAndTheKeyboardKeepsItsTable) {
    assign(41, 2, 1);
    SendKeyMacroData(link, 1, 0);
    assign(41, 3, 0x05);
    keyboard.clearObservations();
    keyboard.failSetNumber(5);  // the third data report
    SendKeyMacroData(link, 1, 0);
    EXPECT_EQ(keyboard.dataReportCount(), 2u);
    EXPECT_EQ(keyboard.commandCodes(), (Codes{0x18, 0x11, 0x02}));
    EXPECT_EQ(keyboard.memory().keyTable[0]->at(1).kind, 0x05) << "the old table is kept";
    ASSERT_EQ(keyboard.problems().size(), 1u);
    EXPECT_NE(keyboard.problems()[0].find("after 2 of 9"), std::string::npos);
}

}  // namespace
