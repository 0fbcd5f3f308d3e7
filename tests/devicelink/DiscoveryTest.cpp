#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

#include "FakeDevice.h"
#include "Helper/HIDDeviceMonitor.h"
#include "Helper/HidrawDeviceSource.h"
#include "Helper/NotificationCenter.h"
#include "Helper/ReportDescriptor.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Vendor-page interface with a 64-byte feature report, ID 4.
const Bytes kConfigInterface = {
    0x06, 0x00, 0xFF,  // usage page (vendor)
    0x09, 0x01,        // usage
    0xA1, 0x01,        // collection (application)
    0x85, 0x04,        //   report ID 4
    0x15, 0x00, 0x26, 0xFF, 0x00,
    0x75, 0x08,        //   report size 8
    0x95, 0x40,        //   report count 64
    0x09, 0x01, 0xB1, 0x02,  // feature
    0xC0};
// Boot keyboard: 8-byte input, 1-byte output, no feature report.
const Bytes kBootKeyboard = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01,
    0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
    0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0};
// Two feature reports (ID 5: 32 bytes, ID 4: 16 + 48 bytes in two items) and a 2-byte input.
const Bytes kTwoFeatureReports = {
    0x06, 0x00, 0xFF, 0xA1, 0x01,
    0x85, 0x05, 0x75, 0x08, 0x95, 0x20, 0xB1, 0x02,
    0x85, 0x04, 0x95, 0x10, 0xB1, 0x02, 0x95, 0x30, 0xB1, 0x02,
    0x95, 0x02, 0x81, 0x02, 0xC0};
// No report IDs: a 64-byte feature report, with Push/Pop around a 16-bit field.
const Bytes kNoIdsWithPushPop = {
    0x06, 0x00, 0xFF, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x40,
    0xA4, 0x75, 0x10, 0x95, 0x01, 0x81, 0x02, 0xB4,  // push, 16-bit input, pop
    0xB1, 0x02,                                      // feature: 8 x 64 again
    0xFE, 0x02, 0x10, 0xAA, 0xBB,                    // long item, skipped
    0xC0};

TEST(ReportDescriptor, ReportSizes)
{
    struct Case {
        const char* what;
        Bytes bytes;
        std::size_t input, feature;
        bool ids;
    };
    const Case cases[] = {
        {"configuration interface", kConfigInterface, 0, 64, true},
        {"boot keyboard", kBootKeyboard, 8, 0, false},
        {"two feature reports", kTwoFeatureReports, 2, 64, true},
        {"no IDs, push/pop, long item", kNoIdsWithPushPop, 2, 64, false},
        {"empty", {}, 0, 0, false},
    };
    for (const Case& c : cases) {
        const auto sizes = parseReportDescriptor(c.bytes);
        ASSERT_TRUE(sizes) << c.what;
        EXPECT_EQ(sizes->maxInputReportSize, c.input) << c.what;
        EXPECT_EQ(sizes->maxFeatureReportSize, c.feature) << c.what;
        EXPECT_EQ(sizes->usesReportIds, c.ids) << c.what;
    }
}

TEST(ReportDescriptor, MalformedDescriptors)
{
    const Bytes cases[] = {
        {0x06, 0x00},              // item cut short
        {0xB4},                    // pop without push
        {0xFE, 0x05, 0x10, 0x01},  // long item cut short
        {0x27, 0xFF, 0xFF},        // 4-byte item cut short
    };
    for (const Bytes& bytes : cases)
        EXPECT_FALSE(parseReportDescriptor(bytes));
    const Bytes huge = {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF,
                        0xB1, 0x02, 0xB1, 0x02, 0xB1, 0x02};
    EXPECT_TRUE(parseReportDescriptor(huge)) << "absurd sizes saturate instead of wrapping";
}

TEST(ReportDescriptor, ArbitraryBytesNeverCrash)
{
    std::mt19937 random(2024);
    for (int i = 0; i < 2000; ++i) {
        Bytes bytes(random() % 96);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        parseReportDescriptor(bytes);  // any result; it must only stay inside the bytes
    }
}

TEST(HidrawDevice, LocationAndPermissionText)
{
    EXPECT_EQ(usbLocationId(1, "4"), 0x01400000);
    EXPECT_EQ(usbLocationId(3, "1.4.2"), 0x03142000);
    EXPECT_EQ(usbLocationId(2, ""), 0x02000000);
    EXPECT_NE(hidrawPermissionDiagnostic("/dev/hidraw3").find("packaging/70-korvelin-keyboard.rules"),
              std::string::npos);
}

TEST(HidrawDevice, NodeThatCannotBeOpenedFailsEveryTransferWithOneDiagnostic)
{
    HidrawDevice device("/nonexistent/hidraw99", {{"VendorID", std::int64_t{0x05AC}}});
    std::array<std::uint8_t, 64> buffer{};
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(device.open());
    EXPECT_FALSE(device.setFeatureReport(4, buffer));
    EXPECT_FALSE(device.getFeatureReport(4, buffer));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Cannot open the keyboard at /nonexistent/hidraw99\n");
}

std::shared_ptr<FakeDevice> interfaceOf(std::int64_t vendor, std::int64_t product, std::int64_t feature)
{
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
    std::vector<std::pair<bool, HIDDeviceRef>> script;
    void run(const std::vector<HIDMonitorData>&, const Callbacks& cb) override
    {
        for (const auto& [added, device] : script)
            added ? cb.added(device) : cb.removed(device);
    }
    void stop() override {}
};

TEST(HIDDeviceMonitor, AnnouncesOnlyTheConfigurationInterface)
{
    const auto keyboard = interfaceOf(0x05AC, 0x0256, 0);
    const auto config = interfaceOf(0x05AC, 0x0256, 64);
    const auto otherSize = interfaceOf(0x05AC, 0x0256, 32);
    const auto otherVendor = interfaceOf(0x046D, 0x0256, 64);
    auto source = std::make_unique<ScriptedSource>();
    source->script = {{true, keyboard}, {true, config}, {true, otherSize}, {true, otherVendor},
                      {false, keyboard}, {false, config}, {false, otherSize}};

    NotificationCenter center;
    std::vector<std::pair<QString, HIDDevice>> posted;
    for (const QString& name : {HIDDeviceConnected, HIDDeviceDisconnected})
        center.addObserver(name, [&](const Notification& n) {
            const auto device = hidDeviceFromNotificationObject(n.object);
            ASSERT_TRUE(device);
            posted.emplace_back(n.name, *device);
        });

    HIDDeviceMonitor monitor({{0x05AC, 0x0256}}, 64, std::move(source), &center);
    monitor.start();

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
    EXPECT_TRUE(posted[0].second.sameDevice(posted[1].second));
    // Buffers of the removed interfaces are released; the other vendor's stays.
    EXPECT_EQ(monitor.inputBufferCount(), 1u);
}

TEST(HIDDeviceMonitor, CallbackResults)
{
    NotificationCenter center;
    HIDDeviceMonitor monitor({{0x05AC, 0x0256}}, 64, std::make_unique<ScriptedSource>(), &center);
    const auto config = interfaceOf(0x05AC, 0x0256, 64);
    EXPECT_TRUE(monitor.rawDeviceAdded(0, nullptr, config));
    EXPECT_FALSE(monitor.rawDeviceAdded(0, nullptr, interfaceOf(0x05AC, 0x0257, 64)));
    EXPECT_FALSE(monitor.rawDeviceAdded(0, nullptr, nullptr));
    EXPECT_TRUE(monitor.rawDeviceRemoved(0, nullptr, config));
    EXPECT_FALSE(monitor.rawDeviceRemoved(0, nullptr, interfaceOf(0x05AC, 0x0256, 0)));
}

TEST(HIDDevice, MissingAndMistypedPropertiesGiveZeros)
{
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

TEST(NotificationCenter, ObserversByNameAndOwner)
{
    NotificationCenter center;
    int a = 0, b = 0;
    const int ownerA = 0, ownerB = 0;
    center.addObserver("x", [&](const Notification& n) { a += n.object.toInt(); }, &ownerA);
    const auto token = center.addObserver("x", [&](const Notification&) { ++b; }, &ownerB);
    center.addObserver("y", [&](const Notification&) { a += 100; }, &ownerA);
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
