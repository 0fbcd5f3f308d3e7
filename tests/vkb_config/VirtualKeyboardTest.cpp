// The virtual keyboard's configuration interface: replies, malformed sequences, faults, and
// its part in device discovery.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "Helper/HIDDeviceMonitor.h"
#include "Helper/NotificationCenter.h"
#include "Protocol/CommandReport.h"
#include "Protocol/KeyTable.h"
#include "Protocol/Lighting.h"
#include "VirtualConfigKeyboard.h"
#include "VirtualKeyboardSource.h"

using namespace protocol;

namespace {

// Each case can name a command code, an announced data-report count and a flag in one short call.
// Count and flag default to 0.
Report command(std::uint8_t code, std::uint8_t count = 0, std::uint8_t flag = 0) {
    return buildCommandReport(code, count, flag);
}

// Byte 5 is set to 0x33, so the report is not all zeros even when first is 0.
Report dataReport(std::uint8_t first) {
    Report r{};
    r[0] = first;
    r[5] = 0x33;
    return r;
}

// Report i takes image bytes i*64 to i*64+63. For example, report 2 starts at byte 128.
std::vector<Report> slotImageReports(const SlotImage& image) {
    std::vector<Report> reports(kSlotImageReports);
    for (std::size_t i = 0; i < reports.size(); ++i)
        std::copy_n(image.begin() + i * 64, 64, reports[i].begin());
    return reports;
}

// Sends the reports in order as feature report ID 4. An ASSERT_TRUE inside a void helper returns
// from this helper on the first refused report, not from the calling test.
void setAll(vkb::VirtualConfigKeyboard& keyboard, const std::vector<Report>& reports) {
    const auto port = keyboard.configInterface();
    for (const Report& r : reports) ASSERT_TRUE(port->setFeatureReport(4, r));
}

// Each case gets a fresh keyboard, so problems from one case cannot carry into the next. A case
// passes when any recorded problem contains its expected text and none of the four checked memory
// fields was kept.
TEST(VirtualKeyboard, RecordsMalformedSequences) {
    // A key table with no assignments. It serves only as a source of well-formed data reports for
    // the wrong-count and cut-short cases.
    const auto emptyTable = slotImageReports(buildKeyTable({}, {}, {}));
    Report lightWithoutTrailer{};
    // Only byte 0 is set. With every other byte zero, the lighting data has no trailer.
    lightWithoutTrailer[0] = 3;

    struct Case {
        const char* what;
        std::vector<Report> reports;
        const char* problem;
    };
    std::vector<Case> cases = {
        {"data without a command", {dataReport(0x00)}, "data report without a command"},
        {"command without prepare",
         {command(0x13, 1), buildUserLightModeReport(), command(0x02)},
         "without its prepare command 0x18"},
        {"missing trailer",
         {command(0x18), command(0x13, 1), lightWithoutTrailer, command(0x02)},
         "lighting mode without its trailer"},
        {"settings command without flag",
         {command(0x18), command(0x17, 1), dataReport(0), command(0x02)},
         "system settings command without its flag"},
        {"unknown command", {command(0x77)}, "unknown command 0x77"},
        {"finish without prepare", {command(0x02)}, "finish command without a prepare command"},
        {"macro table after the plain prepare",
         {command(0x18), command(0x15, 8)},
         "without its prepare command 0x19"},
        {"apply announcing data", {command(0xF0, 2)}, "announces data it cannot take"},
    };
    // Wrong report count: 8 announced and sent, so the image is short and has no trailer.
    Case wrongCount{"wrong report count", {command(0x18), command(0x11, 8)}, "announces 8 data reports"};
    wrongCount.reports.insert(wrongCount.reports.end(), emptyTable.begin(), emptyTable.begin() + 8);
    cases.push_back(wrongCount);
    // A series cut short: the finish command arrives after 3 of 9 reports.
    Case cut{"series cut short",
             {command(0x18), command(0x23, 9)},
             "command 0x02 after 3 of 9 data reports for 0x23"};
    // Three data reports are followed by the finish command 0x02, so the keyboard sees the finish
    // while 6 of the 9 announced reports are still owed.
    cut.reports.insert(cut.reports.end(), emptyTable.begin(), emptyTable.begin() + 3);
    cut.reports.push_back(command(0x02));
    cases.push_back(cut);

    for (const Case& c : cases) {
        vkb::VirtualConfigKeyboard keyboard;
        setAll(keyboard, c.reports);
        const auto problems = keyboard.problems();
        ASSERT_FALSE(problems.empty()) << c.what;
        bool found = false;
        // A substring match rather than equality lets a problem message carry extra detail around
        // the expected phrase.
        for (const auto& p : problems) found = found || p.find(c.problem) != std::string::npos;
        // On failure only the first problem is printed, which need not be the one closest to the
        // expected text.
        EXPECT_TRUE(found) << c.what << ": " << problems.front();
        const auto memory = keyboard.memory();
        // If any one of these fields is set, the case fails. A malformed sequence must leave all
        // four empty.
        EXPECT_FALSE(memory.keyTable[0] || memory.lightMode || memory.keyColours ||
                     memory.systemSettings)
            << c.what << ": nothing malformed is kept";
    }
}

TEST(ConfigDecoders, DamagedMacroTables) {
    // Builds a 512-byte zero image with 0xAA, 0x55 in its last two bytes, then writes the listed
    // bytes over it.
    const auto table = [](std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
        std::vector<std::uint8_t> image(512, 0);
        image[510] = 0xAA;
        image[511] = 0x55;
        for (const auto& [at, value] : bytes) image[at] = value;
        return image;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> image;
        const char* problem;  // nullptr: decodes cleanly
    };
    // The first case is the only clean one. For each damaged case, only problems[0] is checked, so
    // the expected text must appear in the first problem reported.
    const Case cases[] = {
        {"one macro, one delay", table({{0, 0x90}, {1, 0x01}, {400, 1}, {408, 5}, {411, 0x50}}),
         nullptr},
        {"offset inside the headers", table({{0, 0x10}, {1, 0x00}}), "outside the image"},
        {"offset past the image", table({{0, 0xFF}, {1, 0x7F}}), "outside the image"},
        {"count past the image", table({{0, 0x90}, {1, 0x01}, {400, 0xFF}}), "run past the image"},
        {"block not packed", table({{0, 0x94}, {1, 0x01}}), "not packed"},
        {"no trailer", std::vector<std::uint8_t>(512, 0), "without its trailer"},
        {"not whole reports", std::vector<std::uint8_t>(500, 0), "without its trailer"},
    };
    for (const Case& c : cases) {
        const auto decoded = vkb::decodeMacroTable(c.image);
        // A null problem marks the clean case. It must decode to exactly one macro whose events
        // equal {{1, 5}}.
        if (!c.problem) {
            EXPECT_TRUE(decoded.problems.empty()) << c.what;
            ASSERT_TRUE(decoded.value) << c.what;
            ASSERT_EQ(decoded.value->size(), 1u);
            EXPECT_EQ(decoded.value->at(0).events, (std::vector<vkb::MacroEvent>{{1, 5}})) << c.what;
            continue;
        }
        ASSERT_FALSE(decoded.problems.empty()) << c.what;
        EXPECT_NE(decoded.problems[0].find(c.problem), std::string::npos)
            << c.what << ": " << decoded.problems[0];
    }
}

// The test passes if 3000 mixed reports cause no crash and at least one problem is recorded. The
// fixed seed 12345 makes every run send the same sequence.
TEST(VirtualKeyboard, SurvivesArbitraryReports) {
    // Commands with random counts mixed with random data, from a fixed seed.
    vkb::VirtualConfigKeyboard keyboard;
    const auto port = keyboard.configInterface();
    std::mt19937 random(12345);
    const std::uint8_t codes[] = {0x18, 0x19, 0x11, 0x27, 0x15, 0x17, 0x13, 0x23, 0x02, 0xF0, 0x55};
    std::array<std::uint8_t, 64> reply{};
    for (int i = 0; i < 3000; ++i) {
        Report r{};
        // About one report in three is a command, with a count from 0 to 59 and a flag of 0 or 1.
        // The rest are data reports.
        if (random() % 3 == 0) {
            r = command(codes[random() % std::size(codes)], static_cast<std::uint8_t>(random() % 60),
                        static_cast<std::uint8_t>(random() % 2));
        } else {
            // Each byte is random with one chance in four and zero otherwise, so the data stays
            // mostly empty.
            for (auto& b : r) b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 0);
            // One data report in four gets 0xAA, 0x55 in its last two bytes, the pair the
            // macro-table images end with. Trailer checks are therefore sometimes passed.
            if (random() % 4 == 0) r[62] = 0xAA, r[63] = 0x55;
        }
        // The length is chosen from 0 to 64, so empty and short reports reach the parser too. The
        // return value is ignored.
        port->setFeatureReport(4, std::span<const std::uint8_t>(r).first(random() % 65));
        // Reads are mixed into the stream about half the time.
        if (random() % 2) port->getFeatureReport(4, reply);
    }
    EXPECT_FALSE(keyboard.problems().empty());
}

// The sequence of prepare, command 0x27 announcing 9 reports, the full table and finish must end
// up in keyTable[1] only, with no problems recorded.
TEST(VirtualKeyboard, WellFormedDownloadIsKeptWithoutProblems) {
    vkb::VirtualConfigKeyboard keyboard;
    std::vector<Report> reports = {command(0x18), command(0x27, 9)};
    const std::vector<KeyAssignment> records = {{41, 2, 1, 0, 0}};
    for (const Report& r : slotImageReports(buildKeyTable(records, {}, KB_108K_SuperKeyCodeMap())))
        reports.push_back(r);
    reports.push_back(command(0x02));
    setAll(keyboard, reports);
    EXPECT_TRUE(keyboard.problems().empty());
    const auto memory = keyboard.memory();
    ASSERT_TRUE(memory.keyTable[1]);
    EXPECT_FALSE(memory.keyTable[0]);
    EXPECT_EQ(memory.keyTable[1]->at(1).kind, 0x05);
    // One finish command was sent, and finishCount reads 1.
    EXPECT_EQ(memory.finishCount, 1);
}

// After a command is accepted, reading feature report 4 returns 64 bytes equal to that command.
TEST(VirtualKeyboard, RepliesAndRefusals) {
    vkb::VirtualConfigKeyboard keyboard;
    const auto port = keyboard.configInterface();
    std::array<std::uint8_t, 64> reply{};

    const Report prepare = command(0x18);
    ASSERT_TRUE(port->setFeatureReport(4, prepare));
    ASSERT_EQ(port->getFeatureReport(4, reply), 64u);
    Report expected = prepare;
    EXPECT_EQ(reply, expected);

    // Only the next command is refused. setFeatureReport still returns true, and the refusal shows
    // as 0xFF in reply byte 3. The following command is accepted with 0x00.
    keyboard.rejectNextCommands(1);
    ASSERT_TRUE(port->setFeatureReport(4, command(0x13, 1)));
    port->getFeatureReport(4, reply);
    EXPECT_EQ(reply[3], 0xFF);
    // The refused command took no effect: a data report now has no command.
    ASSERT_TRUE(port->setFeatureReport(4, buildUserLightModeReport()));
    EXPECT_FALSE(keyboard.memory().lightMode);
    // The one problem is the light-mode data report that arrived without an accepted command.
    EXPECT_EQ(keyboard.problems().size(), 1u);

    ASSERT_TRUE(port->setFeatureReport(4, command(0x13, 1)));
    port->getFeatureReport(4, reply);
    EXPECT_EQ(reply[3], 0x00);
    ASSERT_TRUE(port->setFeatureReport(4, buildUserLightModeReport()));
    ASSERT_TRUE(keyboard.memory().lightMode);
    EXPECT_TRUE(keyboard.memory().lightMode->userLighting());

    // The keyboard interface has no feature reports; wrong report IDs are refused.
    EXPECT_FALSE(keyboard.keyboardInterface()->setFeatureReport(4, prepare));
    // The configuration interface takes report ID 4 only, so ID 5 is refused.
    EXPECT_FALSE(port->setFeatureReport(5, prepare));
}

TEST(VirtualKeyboard, FailedTransfersAndUnplugging) {
    vkb::VirtualConfigKeyboard keyboard;
    const auto port = keyboard.configInterface();
    std::array<std::uint8_t, 64> reply{};
    // Only the second set fails; the first and third succeed. setFailGets makes reads fail until
    // it is turned off again.
    keyboard.failSetNumber(2);
    EXPECT_TRUE(port->setFeatureReport(4, command(0x18)));
    EXPECT_FALSE(port->setFeatureReport(4, command(0x18)));
    EXPECT_TRUE(port->setFeatureReport(4, command(0x18)));
    keyboard.setFailGets(true);
    EXPECT_FALSE(port->getFeatureReport(4, reply));
    keyboard.setFailGets(false);

    // Once unplugged, the old handle refuses both sets and gets, and replugging does not revive
    // it. configInterface then returns a new handle that works.
    keyboard.unplug();
    EXPECT_FALSE(port->setFeatureReport(4, command(0x18)));
    EXPECT_FALSE(port->getFeatureReport(4, reply));
    keyboard.replug();
    EXPECT_FALSE(port->setFeatureReport(4, command(0x18))) << "the old handle stays dead";
    const auto fresh = keyboard.configInterface();
    EXPECT_NE(fresh, port);
    EXPECT_TRUE(fresh->setFeatureReport(4, command(0x18)));
}

// Faults from the command line: a keyboard that stops replying after a command until it is
// plugged in again, and one that unplugs itself once it has taken a given report.
TEST(VirtualKeyboard, CommandLineFaults) {
    std::array<std::uint8_t, 64> reply{};
    {
        vkb::VirtualConfigKeyboard keyboard;
        // After command 0x13 is taken, every read fails, even after later commands, until the
        // keyboard is unplugged and plugged in again.
        keyboard.applyFaults({{vkb::FaultKind::SilentAfter, 0x13}});
        auto port = keyboard.configInterface();
        ASSERT_TRUE(port->setFeatureReport(4, command(0x18)));
        EXPECT_TRUE(port->getFeatureReport(4, reply));
        ASSERT_TRUE(port->setFeatureReport(4, command(0x13, 1)));
        EXPECT_FALSE(port->getFeatureReport(4, reply));
        ASSERT_TRUE(port->setFeatureReport(4, command(0x02)));
        EXPECT_FALSE(port->getFeatureReport(4, reply)) << "silent for good";
        keyboard.unplug();
        keyboard.replug();
        port = keyboard.configInterface();
        ASSERT_TRUE(port->setFeatureReport(4, command(0x02)));
        EXPECT_TRUE(port->getFeatureReport(4, reply)) << "plugged in again, it answers";
    }
    {
        vkb::VirtualConfigKeyboard keyboard;
        // Both faults act on the second set: it returns false and the keyboard unplugs. After
        // replug, three more sets succeed and the keyboard stays plugged in, so the unplug fault
        // fires once.
        keyboard.applyFaults({{vkb::FaultKind::UnplugAfter, 2}, {vkb::FaultKind::FailSet, 2}});
        const auto port = keyboard.configInterface();
        EXPECT_TRUE(port->setFeatureReport(4, command(0x18)));
        EXPECT_TRUE(port->getFeatureReport(4, reply));
        EXPECT_TRUE(keyboard.plugged());
        EXPECT_FALSE(port->setFeatureReport(4, command(0x13, 1)));  // failed, and then unplugged
        EXPECT_FALSE(keyboard.plugged());
        EXPECT_FALSE(port->getFeatureReport(4, reply));
        keyboard.replug();
        const auto fresh = keyboard.configInterface();
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(fresh->setFeatureReport(4, command(0x18)));
        EXPECT_TRUE(keyboard.plugged()) << "it unplugs once";
    }
}

// The configuration interface has the vendor and product IDs the discovery tests filter on, and
// 64-byte feature reports. The standard interface has no feature reports and 8-byte reports.
TEST(VirtualKeyboard, InterfacesLookLikeTheKeyboard) {
    vkb::VirtualConfigKeyboard keyboard;
    const HIDDevice config(keyboard.configInterface());
    const HIDDevice standard(keyboard.keyboardInterface());
    EXPECT_EQ(config.vendorId, 0x05AC);
    EXPECT_EQ(config.productId, 0x0256);
    EXPECT_EQ(config.featureSize, 64);
    EXPECT_EQ(standard.featureSize, 0);
    EXPECT_EQ(standard.reportSize, 8);
    EXPECT_FALSE(config.name.empty());
}

// Collects the monitor's notifications from its thread.
class Collector {
public:
    explicit Collector(NotificationCenter& center) {
        for (const QString& name : {HIDDeviceConnected, HIDDeviceDisconnected})
            center.addObserver(name, [this](const Notification& n) {
                std::lock_guard lock(mutex_);
                const auto device = hidDeviceFromNotificationObject(n.object);
                // A notification without a device is recorded with a null handle, so it still
                // counts toward waitFor.
                events_.emplace_back(n.name, device ? device->device : nullptr);
                changed_.notify_all();
            });
    }
    // Waits up to 10 seconds for at least count events. On timeout it returns whatever has
    // arrived, so the caller's size check reports the shortfall instead of the test hanging. The
    // copy is made under the lock.
    std::vector<std::pair<QString, HIDDeviceRef>> waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return events_.size() >= count; });
        return events_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<QString, HIDDeviceRef>> events_;
};

TEST(VirtualKeyboard, StandsInForTheKeyboardInDiscovery) {
    auto keyboard = std::make_shared<vkb::VirtualConfigKeyboard>();
    auto source = std::make_unique<vkb::VirtualKeyboardSource>(keyboard);
    // The raw pointer stays usable after source is moved into the monitor, because the monitor
    // owns the source for the rest of the test.
    vkb::VirtualKeyboardSource* plug = source.get();
    NotificationCenter center;
    Collector collector(center);
    HIDDeviceMonitor monitor({{0x05AC, 0x0256}}, 64, std::move(source), &center);
    // start() blocks until stop() is called, so it runs on its own thread.
    std::thread watch([&] { monitor.start(); });

    const auto first = keyboard->configInterface();
    // Waiting for each event before the next plug change keeps the three events in a fixed order.
    auto events = collector.waitFor(1);
    plug->unplug();
    events = collector.waitFor(2);
    plug->replug();
    events = collector.waitFor(3);
    monitor.stop();
    watch.join();

    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], std::make_pair(HIDDeviceConnected, first));
    EXPECT_EQ(events[1], std::make_pair(HIDDeviceDisconnected, first));
    // After replug, configInterface returns a new handle, and the third event must carry that
    // handle rather than the first.
    EXPECT_EQ(events[2], std::make_pair(HIDDeviceConnected, keyboard->configInterface()));
    EXPECT_NE(events[2].second, first);
}

// A keyboard that unplugs itself in the middle of a transfer is reported as removed.
TEST(VirtualKeyboard, UnpluggingItselfIsAReportedRemoval) {
    auto keyboard = std::make_shared<vkb::VirtualConfigKeyboard>();
    // The first three sets succeed. The fourth fails and the keyboard unplugs itself, which the
    // monitor must report as a disconnect of the first handle.
    keyboard->unplugAfterSets(3);
    NotificationCenter center;
    Collector collector(center);
    HIDDeviceMonitor monitor({{0x05AC, 0x0256}}, 64,
                             std::make_unique<vkb::VirtualKeyboardSource>(keyboard), &center);
    std::thread watch([&] { monitor.start(); });
    const auto first = keyboard->configInterface();
    // Waiting for the connect first makes the disconnect the second event.
    collector.waitFor(1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(first->setFeatureReport(4, command(0x18)));
    EXPECT_FALSE(first->setFeatureReport(4, command(0x18)));
    const auto events = collector.waitFor(2);
    monitor.stop();
    watch.join();

    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], std::make_pair(HIDDeviceDisconnected, first));
    EXPECT_FALSE(keyboard->plugged());
}

}  // namespace
