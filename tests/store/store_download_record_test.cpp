// The record of unfinished downloads: one entry per keyboard image, newest last, kept in a
// settings row of profile 1 that exists only while something is unfinished.

#include "SQLite/DownloadRecord.h"
#include "SQLite/SettingKeys.h"
#include "StoreFixture.h"

using storetest::RawDb;
using storetest::StoreTest;

namespace {

constexpr DownloadRecord kTopKeys{DownloadKind::KeyTable, 0};
constexpr DownloadRecord kFnKeys{DownloadKind::KeyTable, 1};
constexpr DownloadRecord kMacros{DownloadKind::MacroTable, 0};
constexpr DownloadRecord kLighting{DownloadKind::LightMode, 0};
constexpr DownloadRecord kSystem{DownloadKind::SystemSettings, 0};

DownloadRecord colours(std::int64_t scheme) { return {DownloadKind::UserLightColors, scheme}; }

TEST_F(StoreTest, UnfinishedDownloadsKeepTheNewestOfEachImageInTheOrderStarted) {
    DeviceSQLite store(storetest::kFileName);
    ASSERT_TRUE(store.isOpen());
    EXPECT_TRUE(store.queryUnfinishedDownloads().empty());

    struct Step {
        bool started;  // false: finished
        DownloadRecord record;
        std::vector<DownloadRecord> after;
    };
    const Step steps[] = {
        {true, kTopKeys, {kTopKeys}},
        {true, kMacros, {kTopKeys, kMacros}},
        {true, kFnKeys, {kTopKeys, kMacros, kFnKeys}},
        {true, kTopKeys, {kMacros, kFnKeys, kTopKeys}},  // started again: now the newest
        {true, colours(3), {kMacros, kFnKeys, kTopKeys, colours(3)}},
        {true, colours(4), {kMacros, kFnKeys, kTopKeys, colours(4)}},  // one set of key colours
        {false, kSystem, {kMacros, kFnKeys, kTopKeys, colours(4)}},    // nothing to clear
        {false, kFnKeys, {kMacros, kTopKeys, colours(4)}},
        {false, colours(3), {kMacros, kTopKeys}},  // the keyboard's colours, whatever the scheme
        {false, kMacros, {kTopKeys}},
        {false, kTopKeys, {}},
    };
    for (const Step& step : steps) {
        const bool done = step.started ? store.recordDownloadStarted(step.record)
                                       : store.recordDownloadFinished(step.record);
        EXPECT_TRUE(done);
        EXPECT_EQ(store.queryUnfinishedDownloads(), step.after);
    }
    // With nothing unfinished the row is gone, as in a store that never had one.
    RawDb raw(dbPath());
    EXPECT_TRUE(raw.rows(std::string("SELECT * FROM \"t_configdata\" WHERE \"key\" = '") +
                         setting::kUnfinishedDownloads + "'")
                    .empty());
}

// Downloads that went through and those starting are written in one step: the finished ones
// are cleared first, so an image finished and started again stays recorded, as the newest.
TEST_F(StoreTest, FinishedAndStartedDownloadsAreRecordedTogether) {
    struct Case {
        std::vector<DownloadRecord> stored;
        std::vector<DownloadRecord> finished;
        std::vector<DownloadRecord> started;
        std::vector<DownloadRecord> after;
    };
    const Case cases[] = {
        {{}, {}, {}, {}},
        {{kMacros, kLighting}, {kMacros, kLighting}, {}, {}},
        {{kMacros, kLighting, kSystem},
         {kLighting},
         {kTopKeys, kFnKeys},
         {kMacros, kSystem, kTopKeys, kFnKeys}},
        {{kLighting, kSystem}, {kLighting}, {kLighting}, {kSystem, kLighting}},
        {{colours(3), kMacros}, {colours(5)}, {colours(7)}, {kMacros, colours(7)}},
        {{kTopKeys}, {kFnKeys, kSystem}, {kTopKeys}, {kTopKeys}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(formatDownloadRecords(c.stored) + " / " + formatDownloadRecords(c.finished) +
                     " / " + formatDownloadRecords(c.started));
        DeviceSQLite store(storetest::kFileName);
        ASSERT_TRUE(store.setConfigData(setting::kSettingsProfile, setting::kUnfinishedDownloads,
                                        formatDownloadRecords(c.stored)));
        EXPECT_TRUE(store.recordDownloads(c.finished, c.started));
        EXPECT_EQ(DeviceSQLite(storetest::kFileName).queryUnfinishedDownloads(), c.after);
    }
}

TEST_F(StoreTest, UnfinishedDownloadsSurviveTheConnectionAndUnreadableItemsArePassedOver) {
    {
        DeviceSQLite store(storetest::kFileName);
        ASSERT_TRUE(store.recordDownloadStarted(kLighting));
        ASSERT_TRUE(store.recordDownloadStarted(kFnKeys));
    }
    EXPECT_EQ(DeviceSQLite(storetest::kFileName).queryUnfinishedDownloads(),
              (std::vector<DownloadRecord>{kLighting, kFnKeys}));

    struct Case {
        const char* stored;
        std::vector<DownloadRecord> read;
    };
    const Case cases[] = {
        {"", {}},
        {"2:0", {kMacros}},
        {"1:1 5:12 6:0", {kFnKeys, colours(12), kSystem}},
        {"1:0 2:0 1:0", {kMacros, kTopKeys}},
        // Unknown kinds, key-table layers other than 0 and 1, and text that is no item.
        {"0:0 7:0 1:2 1:-1 x 2 :1 2:x 2:0", {kMacros}},
        {"  3:0   6:0 ", {kLighting, kSystem}},
        {"99999999999999999999:0 3:99999999999999999999", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(parseDownloadRecords(c.stored), c.read);
        DeviceSQLite store(storetest::kFileName);
        ASSERT_TRUE(
            store.updateConfigData(setting::kSettingsProfile, setting::kUnfinishedDownloads, c.stored));
        EXPECT_EQ(store.queryUnfinishedDownloads(), c.read);
    }
    // Written back in the form read.
    const std::vector<DownloadRecord> records = {kFnKeys, colours(12), kSystem};
    EXPECT_EQ(formatDownloadRecords(records), "1:1 5:12 6:0");
    EXPECT_EQ(parseDownloadRecords(formatDownloadRecords(records)), records);
}

TEST_F(StoreTest, UnfinishedDownloadsWithoutAConnectionAreNotKept) {
    std::filesystem::create_directories(dbDir());
    storetest::writeFile(dbPath(), "not a database");
    DeviceSQLite store(storetest::kFileName);
    ASSERT_FALSE(store.isOpen());
    EXPECT_FALSE(store.recordDownloadStarted(kMacros));
    EXPECT_FALSE(store.recordDownloadFinished(kMacros));
    EXPECT_FALSE(store.recordDownloads(std::vector{kLighting}, std::vector{kMacros}));
    EXPECT_TRUE(store.queryUnfinishedDownloads().empty());
}

}  // namespace
