// The --virtual-fault grammar: what each item means, which keyboard may show it, and the
// one-line error for everything else.

#include <gtest/gtest.h>

#include "FaultList.h"

namespace {

using vkb::Fault;
using vkb::FaultKind;
using vkb::FaultTarget;

// The two targets stand for the two keyboards; several cases below turn on them, because some
// faults are accepted for one keyboard and refused for the other.
constexpr FaultTarget kConfig = FaultTarget::ConfigKeyboard;
constexpr FaultTarget kBoot = FaultTarget::BootKeyboard;

// Each case parses one option value for one target and expects its faults in the order written,
// with the error left empty. Values of silent-after are read as hex with or without 0x, so "85"
// gives 0x85 and "2" gives 0x02, while counts are decimal; a fault that takes no value carries 0.
TEST(FaultList, ReadsEveryFault) {
    struct Case {
        const char* faultList;
        FaultTarget target;
        // Compared with ==, so both the kind and the number must match, including the 0 of a fault
        // without a value.
        std::vector<Fault> faults;
    };
    // 1'000'000 is the largest count the parser accepts; 1000001 appears among the refused cases.
    const Case cases[] = {
        {"ff-once", kConfig, {{FaultKind::RejectOnce, 0}}},
        {"ff-always", kBoot, {{FaultKind::RejectAlways, 0}}},
        {"fail-set=1", kConfig, {{FaultKind::FailSet, 1}}},
        {"fail-set=1000000", kBoot, {{FaultKind::FailSet, 1'000'000}}},
        {"silent-after=85", kBoot, {{FaultKind::SilentAfter, 0x85}}},
        {"silent-after=0x13", kConfig, {{FaultKind::SilentAfter, 0x13}}},
        {"silent-after=f0", kConfig, {{FaultKind::SilentAfter, 0xF0}}},
        {"silent-after=0xAA", kBoot, {{FaultKind::SilentAfter, 0xAA}}},
        {"silent-after=2", kConfig, {{FaultKind::SilentAfter, 0x02}}},
        {"refuse-block=0", kBoot, {{FaultKind::RefuseBlock, 0}}},
        {"bad-checksum", kBoot, {{FaultKind::BadChecksum, 0}}},
        {"unplug-after=17", kConfig, {{FaultKind::UnplugAfter, 17}}},
        {"term-after=5", kConfig, {{FaultKind::TermAfter, 5}}},
        {"kill-after=40", kConfig, {{FaultKind::KillAfter, 40}}},
        {"ff-once,unplug-after=3,fail-set=2",
         kConfig,
         {{FaultKind::RejectOnce, 0}, {FaultKind::UnplugAfter, 3}, {FaultKind::FailSet, 2}}},
    };
    for (const Case& c : cases) {
        std::string error;
        // The result tests false when the list is refused; error is an out-parameter filled only
        // then.
        const auto faults = vkb::parseFaultList(c.faultList, c.target, error);
        // ASSERT ends this test at a refused case, so the next line never dereferences a failed
        // result.
        ASSERT_TRUE(faults) << c.faultList << ": " << error;
        EXPECT_EQ(*faults, c.faults) << c.faultList;
        EXPECT_TRUE(error.empty()) << c.faultList;
    }
}

// Problems with the list as a whole quote the whole list after "fault list", while problems with
// one item quote only that item after "fault": "ff-once,bad-checksum" for the configuration
// keyboard names just "bad-checksum". Names are matched exactly, with no case folding or trimming.
// Counts run 1 to 1000000 and blocks 0 to 1000000, and a command byte takes at most two hex
// digits, so "0x0085" is refused even though its value fits.
TEST(FaultList, RefusesBadItemsNamingThem) {
    struct Case {
        const char* faultList;
        FaultTarget target;
        const char* error;
    };
    const Case cases[] = {
        {"", kConfig, "fault list \"\": an empty item"},
        {"ff-once,", kConfig, "fault list \"ff-once,\": an empty item"},
        {",ff-once", kBoot, "fault list \",ff-once\": an empty item"},
        {"ff-once,,bad-checksum", kBoot, "fault list \"ff-once,,bad-checksum\": an empty item"},
        {"ff-twice", kConfig, "fault \"ff-twice\": unknown fault"},
        {"FF-ONCE", kConfig, "fault \"FF-ONCE\": unknown fault"},
        {" ff-once", kConfig, "fault \" ff-once\": unknown fault"},
        {"ff-once=1", kConfig, "fault \"ff-once=1\": takes no value"},
        {"bad-checksum=", kBoot, "fault \"bad-checksum=\": takes no value"},
        {"fail-set", kConfig, "fault \"fail-set\": needs a value after '='"},
        {"fail-set=", kConfig, "fault \"fail-set=\": the count is a whole number from 1 to 1000000"},
        {"fail-set=0", kConfig, "fault \"fail-set=0\": the count is a whole number from 1 to 1000000"},
        {"fail-set=-1", kConfig, "fault \"fail-set=-1\": the count is a whole number from 1 to 1000000"},
        {"fail-set=+1", kConfig, "fault \"fail-set=+1\": the count is a whole number from 1 to 1000000"},
        {"unplug-after=1000001", kBoot,
         "fault \"unplug-after=1000001\": the count is a whole number from 1 to 1000000"},
        {"unplug-after=99999999999999999999", kConfig,
         "fault \"unplug-after=99999999999999999999\": the count is a whole number from 1 to 1000000"},
        {"unplug-after=3x", kConfig,
         "fault \"unplug-after=3x\": the count is a whole number from 1 to 1000000"},
        {"refuse-block=-1", kBoot,
         "fault \"refuse-block=-1\": the block is a whole number from 0 to 1000000"},
        {"silent-after=", kBoot,
         "fault \"silent-after=\": the command is one byte in hex, such as 85 or 0x85"},
        {"silent-after=0x", kBoot,
         "fault \"silent-after=0x\": the command is one byte in hex, such as 85 or 0x85"},
        {"silent-after=100", kBoot,
         "fault \"silent-after=100\": the command is one byte in hex, such as 85 or 0x85"},
        {"silent-after=0x0085", kBoot,
         "fault \"silent-after=0x0085\": the command is one byte in hex, such as 85 or 0x85"},
        {"silent-after=zz", kConfig,
         "fault \"silent-after=zz\": the command is one byte in hex, such as 85 or 0x85"},
        // The configuration keyboard has neither data blocks nor a checksum.
        {"refuse-block=3", kConfig, "fault \"refuse-block=3\": only the boot loader has this fault"},
        {"ff-once,bad-checksum", kConfig, "fault \"bad-checksum\": only the boot loader has this fault"},
        // Only the configuration keyboard ends its program.
        {"term-after=3", kBoot,
         "fault \"term-after=3\": only the configuration keyboard has this fault"},
        {"kill-after=0", kConfig,
         "fault \"kill-after=0\": the count is a whole number from 1 to 1000000"},
    };
    // The messages are compared in full, so any change to their wording breaks these cases.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(vkb::parseFaultList(c.faultList, c.target, error)) << c.faultList;
        EXPECT_EQ(error, c.error) << c.faultList;
    }
}

// parseFaultLists takes the option given several times and joins the faults in option order,
// checking each value against the same target.
TEST(FaultList, JoinsRepeatedOptionsAndStopsAtTheFirstBadOne) {
    std::string error;
    const auto faults = vkb::parseFaultLists({"ff-once", "bad-checksum,refuse-block=7"}, kBoot, error);
    ASSERT_TRUE(faults) << error;
    EXPECT_EQ(*faults, (std::vector<Fault>{{FaultKind::RejectOnce, 0},
                                           {FaultKind::BadChecksum, 0},
                                           {FaultKind::RefuseBlock, 7}}));
    // With no options given, parsing still succeeds, with no faults, so .value() is reached.
    EXPECT_TRUE(vkb::parseFaultLists({}, kConfig, error).value().empty());

    // Only "nothing" is named, so the error reports the first bad value and not "also-nothing".
    EXPECT_FALSE(vkb::parseFaultLists({"ff-once", "nothing", "also-nothing"}, kConfig, error));
    EXPECT_EQ(error, "fault \"nothing\": unknown fault");
}

}  // namespace
