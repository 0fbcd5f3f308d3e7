/*
 * Exercises device discovery: the hidraw location and permission helpers, a node that cannot be
 * opened, and HIDDeviceMonitor fed by a scripted source that plays arrivals and removals inside
 * start(). The monitor's announcements are observed through a NotificationCenter, whose objects
 * are turned back into HIDDevice values, so each test checks which interfaces are announced, in
 * what order and with which parsed properties. Interfaces that refuse to open are kept pending and
 * retried through change events or retryPending(). The last tests cover property parsing on a bare
 * fake and observer registration by name and owner.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "FakeDevice.h"
#include "Helper/HIDDeviceMonitor.h"
#include "Helper/HidrawDeviceSource.h"
#include "Helper/NotificationCenter.h"

namespace {

// The location puts the bus number in the top byte and each dot-separated port in the hex digits
// after it: bus 3 with ports 1.4.2 gives 0x03142000, and an empty port path leaves only the bus.
// The permission text must name the packaged udev rules file.
TEST(HidrawDevice, LocationAndPermissionText) {
    EXPECT_EQ(usbLocationId(1, "4"), 0x01400000);
    EXPECT_EQ(usbLocationId(3, "1.4.2"), 0x03142000);
    EXPECT_EQ(usbLocationId(2, ""), 0x02000000);
    EXPECT_NE(hidrawPermissionDiagnostic("/dev/hidraw3").find("packaging/70-korvelin-keyboard.rules"),
              std::string::npos);
}

// Standard output is captured across all three calls, so the single expected line shows the
// failure is printed once, not once per failed transfer.
TEST(HidrawDevice, NodeThatCannotBeOpenedFailsEveryTransferWithOneDiagnostic) {
    HidrawDevice device("/nonexistent/hidraw99", {{"VendorID", std::int64_t{0x05AC}}});
    std::array<std::uint8_t, 64> buffer{};
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(device.open());
    EXPECT_FALSE(device.setFeatureReport(4, buffer));
    EXPECT_FALSE(device.getFeatureReport(4, buffer));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Cannot open the keyboard at /nonexistent/hidraw99\n");
}

// Only vendor, product and feature report size vary; everything else, LocationID included, is
// shared, so the tests tell the configuration interface from its siblings by those three values
// alone.
std::shared_ptr<FakeDevice> interfaceOf(std::int64_t vendor, std::int64_t product,
                                        std::int64_t feature) {
    auto d = std::make_shared<FakeDevice>();
    d->properties.emplace("VendorID", vendor);
    d->properties.emplace("ProductID", product);
    d->properties.emplace("MaxFeatureReportSize", feature);
    d->properties.emplace("MaxInputReportSize", std::int64_t{8});
    d->properties.emplace("LocationID", std::int64_t{0x14200000});
    d->properties.emplace("Product", std::string("Quorvane Z4"));
    return d;
}

// Replays a script of arrivals and removals, then returns.
class ScriptedSource : public HIDDeviceSource {
public:
    // Each entry is true for an arrival or false for a removal, with its device; they are replayed
    // in order on the caller's thread, so every callback has run when run() returns.
    std::vector<std::pair<bool, HIDDeviceRef>> script;
    // The match data passed in is ignored, so all filtering is left to the monitor.
    void run(const std::vector<HIDMonitorData>&, const Callbacks& cb) override {
        for (const auto& [added, device] : script) added ? cb.added(device) : cb.removed(device);
    }
    void stop() override {}
};

// Of four arrivals only the interface with the listed vendor and product and the 64-byte feature
// size given to the monitor is announced, and of three removals only its removal; the size-0,
// size-32 and other-vendor interfaces post nothing.
TEST(HIDDeviceMonitor, AnnouncesOnlyTheConfigurationInterface) {
    const auto keyboard = interfaceOf(0x05AC, 0x0256, 0);
    const auto config = interfaceOf(0x05AC, 0x0256, 64);
    const auto otherSize = interfaceOf(0x05AC, 0x0256, 32);
    const auto otherVendor = interfaceOf(0x046D, 0x0256, 64);
    auto source = std::make_unique<ScriptedSource>();
    source->script = {{true, keyboard},  {true, config},  {true, otherSize}, {true, otherVendor},
                      {false, keyboard}, {false, config}, {false, otherSize}};

    NotificationCenter center;
    std::vector<std::pair<QString, HIDDevice>> posted;
    // One observer serves both names, so `posted` shows the order of connect and disconnect.
    for (const QString& name : {HIDDeviceConnected, HIDDeviceDisconnected})
        center.addObserver(name, [&](const Notification& n) {
            const auto device = hidDeviceFromNotificationObject(n.object);
            // ASSERT_TRUE here returns only from the observer, so a missing device records a
            // failure without stopping start().
            ASSERT_TRUE(device);
            posted.emplace_back(n.name, *device);
        });

    // Allowed vendor and product pairs, the required feature report size, the source (owned by the
    // monitor from here on) and the center to post to.
    HIDDeviceMonitor monitor({{0x05AC, 0x0256}}, 64, std::move(source), &center);
    monitor.start();

    // Checked straight after start(), because the scripted source has already run the whole script
    // by then.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].first, HIDDeviceConnected);
    EXPECT_EQ(posted[1].first, HIDDeviceDisconnected);
    for (const auto& [name, device] : posted) {
        EXPECT_EQ(device.device, config);
        EXPECT_EQ(device.id, 0x14200000);
        EXPECT_EQ(device.vendorId, 0x05AC);
        EXPECT_EQ(device.productId, 0x0256);
        EXPECT_EQ(device.featureSize, 64);
        EXPECT_EQ(device.reportSize, 8);
        EXPECT_EQ(device.name, "Quorvane Z4");
    }
    // The connect and disconnect copies are separate values that must still compare as the same
    // device.
    EXPECT_TRUE(posted[0].second.sameDevice(posted[1].second));
    // Buffers of the removed interfaces are released; the other vendor's stays.
    EXPECT_EQ(monitor.inputBufferCount(), 1u);
}

// Added returns true only for a matching interface, false for another product or a null handle;
// removed returns true only for an interface the monitor accepted, and false for a fresh size-0
// sibling it never saw.
TEST(HIDDeviceMonitor, CallbackResults) {
    NotificationCenter center;
    // The scripted source is empty and start() is never called, so only the direct calls below
    // reach the monitor.
    HIDDeviceMonitor monitor({{0x05AC, 0x0256}}, 64, std::make_unique<ScriptedSource>(), &center);
    const auto config = interfaceOf(0x05AC, 0x0256, 64);
    EXPECT_TRUE(monitor.rawDeviceAdded(0, nullptr, config));
    EXPECT_FALSE(monitor.rawDeviceAdded(0, nullptr, interfaceOf(0x05AC, 0x0257, 64)));
    EXPECT_FALSE(monitor.rawDeviceAdded(0, nullptr, nullptr));
    EXPECT_TRUE(monitor.rawDeviceRemoved(0, nullptr, config));
    EXPECT_FALSE(monitor.rawDeviceRemoved(0, nullptr, interfaceOf(0x05AC, 0x0256, 0)));
}

// An interface whose open() answers as `openable` says.
class GatedDevice : public FakeDevice {
public:
    // Counts every open() call so a test can prove an announced interface is not opened again.
    bool openable = false;
    int opens = 0;
    bool open() override {
        ++opens;
        return openable;
    }
};

// Run once retrying through rawDeviceChanged and once through retryPending: a refused interface
// posts an access change instead of a connection, is announced on the first retry that opens, and
// then leaves the pending set.
TEST(HIDDeviceMonitor, InterfaceThatDoesNotOpenIsAnnouncedOnceItOpens) {
    struct Case {
        const char* name;
        bool byChange;  // the node's change event retries; otherwise retryPending()
    };
    for (const Case c : {Case{"change event", true}, Case{"retry after access was granted", false}}) {
        SCOPED_TRACE(c.name);
        NotificationCenter center;
        std::vector<QString> posted;
        for (const QString& name : {HIDDeviceConnected, HIDDeviceDisconnected, HIDDeviceAccessChanged})
            center.addObserver(name, [&](const Notification& n) { posted.push_back(n.name); });
        HIDDeviceMonitor monitor({{0x05AC, 0x0256}}, 64, std::make_unique<ScriptedSource>(), &center);
        auto config = std::make_shared<GatedDevice>();
        // Copies the properties of a matching configuration interface so the monitor accepts it;
        // only open() differs.
        config->properties = interfaceOf(0x05AC, 0x0256, 64)->properties;

        // The interface is accepted even though open() fails, but only an access change is posted.
        EXPECT_TRUE(monitor.rawDeviceAdded(0, nullptr, config));
        EXPECT_EQ(posted, std::vector<QString>{HIDDeviceAccessChanged});
        // Still refused: nothing new is posted.
        EXPECT_FALSE(c.byChange ? monitor.rawDeviceChanged(config) : monitor.retryPending() > 0);
        EXPECT_EQ(posted.size(), 1u);

        config->openable = true;
        // retryPending returns how many pending interfaces opened, here exactly one.
        EXPECT_TRUE(c.byChange ? monitor.rawDeviceChanged(config) : monitor.retryPending() == 1);
        EXPECT_EQ(posted, (std::vector<QString>{HIDDeviceAccessChanged, HIDDeviceConnected}));
        // Announced once: later changes and retries do not open or post again.
        const int opens = config->opens;
        EXPECT_FALSE(monitor.rawDeviceChanged(config));
        EXPECT_EQ(monitor.retryPending(), 0);
        EXPECT_EQ(config->opens, opens);
        // Removal after an announcement posts a disconnect, unlike the pending removal in the next
        // test.
        EXPECT_TRUE(monitor.rawDeviceRemoved(0, nullptr, config));
        EXPECT_EQ(posted.back(), HIDDeviceDisconnected);
    }
}

// Removing a pending interface posts a second access change rather than a disconnect, since it was
// never connected, and drops it from the pending set so a later retry finds nothing.
TEST(HIDDeviceMonitor, PendingInterfaceThatGoesAwayIsNotReportedAsDisconnected) {
    NotificationCenter center;
    std::vector<QString> posted;
    for (const QString& name : {HIDDeviceConnected, HIDDeviceDisconnected, HIDDeviceAccessChanged})
        center.addObserver(name, [&](const Notification& n) { posted.push_back(n.name); });
    HIDDeviceMonitor monitor({{0x05AC, 0x0256}}, 64, std::make_unique<ScriptedSource>(), &center);
    auto config = std::make_shared<GatedDevice>();
    config->properties = interfaceOf(0x05AC, 0x0256, 64)->properties;
    monitor.rawDeviceAdded(0, nullptr, config);
    EXPECT_TRUE(monitor.rawDeviceRemoved(0, nullptr, config));
    EXPECT_EQ(posted, (std::vector<QString>{HIDDeviceAccessChanged, HIDDeviceAccessChanged}));
    config->openable = true;
    EXPECT_EQ(monitor.retryPending(), 0);  // gone, so never announced
    // A change event with a null handle is refused.
    EXPECT_FALSE(monitor.rawDeviceChanged(nullptr));
}

// A value of the wrong type is read as 0 or an empty name, the same as a missing key such as
// LocationID here; a number of the right type is kept.
TEST(HIDDevice, MissingAndMistypedPropertiesGiveZeros) {
    auto d = std::make_shared<FakeDevice>();
    d->properties.emplace("VendorID", std::string("05ac"));
    d->properties.emplace("Product", std::int64_t{5});
    d->properties.emplace("MaxFeatureReportSize", std::int64_t{64});
    const HIDDevice device(d);
    EXPECT_EQ(device.vendorId, 0);
    EXPECT_EQ(device.productId, 0);
    EXPECT_EQ(device.id, 0);
    EXPECT_EQ(device.name, "");
    EXPECT_EQ(device.featureSize, 64);
    EXPECT_EQ(device.device, d);
}

// Owners are compared by address, so two equal constants are distinct owners. a ends at 6: 5 from
// the first post, then 1 from the second while ownerA was still registered; after removeObservers
// neither name reaches a, and after removeObserver the token's observer no longer runs.
TEST(NotificationCenter, ObserversByNameAndOwner) {
    NotificationCenter center;
    int a = 0, b = 0;
    const int ownerA = 0, ownerB = 0;
    center.addObserver(
        "x", [&](const Notification& n) { a += n.object.toInt(); }, &ownerA);
    const auto token = center.addObserver(
        "x", [&](const Notification&) { ++b; }, &ownerB);
    center.addObserver(
        "y", [&](const Notification&) { a += 100; }, &ownerA);
    center.post("x", 5);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 1);
    center.removeObserver(token);
    center.post("x", 1);
    EXPECT_EQ(b, 1);
    center.removeObservers(&ownerA);
    center.post("x", 1);
    center.post("y");
    EXPECT_EQ(a, 6);
}

}  // namespace
