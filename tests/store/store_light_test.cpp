// Lighting effects of a profile and user lighting schemes with their key colours.

#include "StoreFixture.h"

namespace storetest {
namespace {

// Fixture whose tests all start with profiles 1 and 2 each holding the factory lighting rows, so a
// change to one profile can be checked against the other.
class LightTest : public StoreTest {
protected:
    // Profile 1 is already there after open(); only it exists when "Second" is added, which is why
    // the new profile must get identifier 2.
    void SetUp() override {
        StoreTest::SetUp();
        store_ = open();
        ASSERT_TRUE(store_->writeLightProfile(1));
        ASSERT_EQ(store_->addProfile("Second"), 2);
        ASSERT_TRUE(store_->writeLightProfile(2));
    }

    // Reads the marked rows straight from the table, not through the store, so the marking is
    // checked apart from getLightModeSelectIndex; each row comes back as a string.
    std::vector<std::string> selected(int64_t profile) {
        return raw().rows(R"(SELECT "mode" FROM "t_lightdata" WHERE "status" = 1 AND "profId" = )" +
                          std::to_string(profile));
    }

    std::unique_ptr<DeviceSQLite> store_;
};

TEST_F(LightTest, SelectingAnEffectMarksExactlyOneRowOfThatProfile) {
    // The factory fill marks mode 11, so this also shows that profile 2's old mark is cleared
    // while profile 1 keeps its 11.
    ASSERT_TRUE(store_->selectLightMode(2, 5));
    EXPECT_EQ(selected(2), std::vector<std::string>{"5"});
    EXPECT_EQ(selected(1), std::vector<std::string>{"11"});
    EXPECT_EQ(store_->getLightModeSelectIndex(2), 5);
    EXPECT_EQ(store_->getLightModeSelectIndex(1), 11);
    EXPECT_EQ(store_->getLightModeSelectIndex(7), 0);  // a profile without lighting rows
}

TEST_F(LightTest, ModifyingAnEffectWritesItsParameterBlockOnly) {
    // Twelve bytes with element 0 set to 9 while the target row is mode 4, to show element 0 is
    // not written.
    const std::array<uint8_t, kLightDataSize> block{9, 10, 20, 30, 0, 0, 0, 0, 0, 8, 7, 1};
    ASSERT_TRUE(store_->modifyLightData(2, 4, block));
    lightData four;
    ASSERT_TRUE(store_->queryLightInfo(2, 4, four));
    std::array<uint8_t, kLightDataSize> expected = block;
    expected[0] = 4;  // element 0 does not move the row to another effect
    EXPECT_EQ(four.data, expected);

    lightData nine;
    ASSERT_TRUE(store_->queryLightInfo(2, 9, nine));
    // 202 is the factory value of element 1, so neither mode 9 nor profile 1's mode 4 received the
    // block.
    EXPECT_EQ(nine.data[1], 202);
    lightData otherProfile;
    ASSERT_TRUE(store_->queryLightInfo(1, 4, otherProfile));
    EXPECT_EQ(otherProfile.data[1], 202);

    // One byte short; the call is refused, and the re-read below shows row 4 still holds the
    // earlier block.
    const std::array<uint8_t, kLightDataSize - 1> shortBlock{};
    EXPECT_FALSE(store_->modifyLightData(2, 4, shortBlock));
    EXPECT_TRUE(store_->modifyLightData(2, 40, block));  // no such row: ran, changed nothing
    ASSERT_TRUE(store_->queryLightInfo(2, 4, four));
    EXPECT_EQ(four.data, expected);
}

TEST_F(LightTest, MissingEffectLeavesTheCallersRecordUntouched) {
    lightData light;
    // Filled with 0xEE so any partial write by a failed query would show in the comparison.
    light.data.fill(0xEE);
    light.name = "caller";
    // The factory fill writes modes 0 to 20 only, so mode 21 has no row.
    EXPECT_FALSE(store_->queryLightInfo(1, 21, light));
    EXPECT_EQ(light.data, (std::array<uint8_t, kLightDataSize>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                                               0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(light.name, "caller");
}

TEST_F(LightTest, ByteColumnsOutsideTheByteRangeReadClamped) {
    struct Case {
        const char* stored;
        uint8_t read;
    };
    // Each case stores a value in byte9 of profile 1, mode 2 with plain SQL and reads it back:
    // below 0 reads 0, above 255 reads 255, including values past the 32-bit range such as
    // 1099511627776.
    for (const Case c : {Case{"-5", 0}, Case{"0", 0}, Case{"255", 255}, Case{"256", 255},
                         Case{"300", 255}, Case{"1099511627776", 255}, Case{"-1099511627776", 0}}) {
        raw().exec(std::string(R"(UPDATE "t_lightdata" SET "byte9" = )") + c.stored +
                   R"( WHERE "profId" = 1 AND "mode" = 2)");
        lightData light;
        ASSERT_TRUE(store_->queryLightInfo(1, 2, light));
        EXPECT_EQ(light.data[9], c.read) << c.stored;
    }
    // The selected row's mode is clamped the same way: 300 reads as 255.
    raw().exec(R"(UPDATE "t_lightdata" SET "mode" = 300 WHERE "profId" = 2 AND "status" = 1)");
    EXPECT_EQ(store_->getLightModeSelectIndex(2), 255);
}

// Fresh store: the schemes get identifiers 1 and 2, and a new scheme starts with speed and
// brightness 15.
TEST_F(StoreTest, UserLightSchemesAndKeyColours) {
    auto store = open();
    const int64_t a = store->addUserLight(1, "User light 1");
    const int64_t b = store->addUserLight(1, "User light 2");
    ASSERT_EQ(a, 1);
    ASSERT_EQ(b, 2);
    ASSERT_NE(store->addUserLight(2, "Elsewhere"), 0);
    std::vector<UserLightData> schemes;
    // Profile 2's scheme is left out, so the list holds only profile 1's two schemes.
    ASSERT_EQ(store->getUserLightData(1, schemes), 2);
    EXPECT_EQ(schemes[1].userlight_name, "User light 2");
    EXPECT_EQ(schemes[1].profile_id, 1);
    EXPECT_EQ(schemes[1].speed, 15);
    EXPECT_EQ(schemes[1].brightness, 15);

    struct Case {
        UserLightLEDData write;
        bool stores;     // a new row is expected
        int64_t result;  // when nothing is stored
    };
    // Cases run in order and build on each other; stores=true expects a positive row id, otherwise
    // the exact result -1 is expected.
    const Case cases[] = {
        {{0, a, 4, 0xCA5100}, true, 0},
        {{0, b, 4, 0x0000FF}, true, 0},
        {{0, a, 4, 0x00FF00}, true, 0},    // replaces a's colour, b keeps its own
        {{0, a, 5, 0x000000}, false, -1},  // black on a dark key: nothing
        {{0, a, 0, 0xFFFFFF}, false, -1},  // no key
        {{0, b, 6, 0x123456}, true, 0},
        {{0, b, 6, 0x000000}, false, -1},  // black removes b's colour of key 6
    };
    for (const Case& c : cases) {
        const int64_t result = store->addUserLightLEDData(c.write);
        if (c.stores) {
            EXPECT_GT(result, 0) << c.write.key_value;
        } else {
            EXPECT_EQ(result, c.result) << c.write.key_value;
        }
    }
    // b's row (255 = 0x0000FF) sorts before a's green row although a's first row was written
    // earlier, so a's replacement is a new row; b's key-6 row is gone.
    EXPECT_EQ(
        raw().rows(
            R"(SELECT "light_id", "keyvalue", "rgbvalue" FROM "t_userlight_leddata" ORDER BY "ledId")"),
        (std::vector<std::string>{"2|4|255", "1|4|65280"}));

    std::vector<UserLightLEDData> colours;
    ASSERT_EQ(store->getUserLightLEDData(a, colours), 1);
    EXPECT_EQ(colours[0].userlight_id, a);
    EXPECT_EQ(colours[0].key_value, 4);
    EXPECT_EQ(colours[0].key_rgbvalue, 0x00FF00);

    // Deleting a scheme deletes its colours and only its own; every profile that last chose it
    // goes back to its effect.
    for (const int64_t profile : {1, 2}) {
        // Profiles 1 and 2 point activelight at b, profile 3 at a, and profile 1's sleeplight at
        // b, to show which settings the delete resets.
        ASSERT_TRUE(store->setConfigData(profile, "activelight", std::to_string(b)));
    }
    ASSERT_TRUE(store->setConfigData(3, "activelight", std::to_string(a)));
    ASSERT_TRUE(store->updateConfigData(1, "sleeplight", std::to_string(b)));
    ASSERT_TRUE(store->deleteUserLight(b));
    EXPECT_EQ(raw().count(R"("t_userlight_leddata" WHERE "light_id" = 2)"), 0);
    EXPECT_EQ(raw().count(R"("t_userlight_leddata" WHERE "light_id" = 1)"), 1);
    EXPECT_EQ(store->getConfigData(1, "activelight"), "0");
    EXPECT_EQ(store->getConfigData(2, "activelight"), "0");
    EXPECT_EQ(store->getConfigData(3, "activelight"), std::to_string(a));
    // Only activelight rows naming b go back to "0"; the sleeplight setting still names b.
    EXPECT_EQ(store->getConfigData(1, "sleeplight"), std::to_string(b));
}

}  // namespace
}  // namespace storetest
