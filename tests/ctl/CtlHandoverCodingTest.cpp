// What korvelinctl hands a window and what it reads back: requests and answers survive the trip
// whatever bytes they carry, and every malformed one is refused rather than half read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctl/CtlCommandLine.h"
#include "ctl/CtlHandover.h"

namespace {

TEST(CtlHandover, RequestsAndAnswersCarryAnyBytes) {
    const std::vector<std::string> arguments{"key", "set", "--", "a", std::string("\0,:9\n", 5), ""};
    std::string error;
    EXPECT_EQ(ctl::decodeRequest(ctl::encodeRequest(arguments), error), arguments);
    const ctl::Answer answer{3, "2\tGames\n", "korvelinctl: 没有此配置文件：9\n"};
    const auto decoded = ctl::decodeAnswer(ctl::encodeAnswer(answer));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->status, 3);
    EXPECT_EQ(decoded->out, answer.out);
    EXPECT_EQ(decoded->err, answer.err);
}

TEST(CtlHandover, MalformedRequestsAreRefused) {
    const std::string good = ctl::encodeRequest({"gamemode", "on"});
    const std::string tooMany =
        ctl::encodeRequest(std::vector<std::string>(ctl::kMaxHandedArguments + 1, "x"));
    const std::string cases[] = {
        "",
        "hello",
        good.substr(0, good.size() - 1),           // the last field unended
        good + "3:ab,",                            // a field shorter than announced
        "19:korvelinctl-request,1:2,8:gamemode,",  // another version
        "19:korvelinctl-answer!,1:1,",             // another tag
        "9999999999:x,",                           // a length too long to be one
        "-1:x,",
        tooMany,
    };
    for (const std::string& request : cases) {
        SCOPED_TRACE(request);
        std::string error;
        EXPECT_FALSE(ctl::decodeRequest(request, error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(ctl::decodeAnswer("18:korvelinctl-answer,1:1,1:x,0:,0:,"));  // a status not a number
    EXPECT_FALSE(ctl::decodeAnswer(good));
}

TEST(CtlHandover, FilesAreNamedAsTheShellMeantThem) {
    const ctl::Reading reading =
        ctl::readCommandLine({"profile", "export", "--schemes", "1", "sub/p.korvelin.json",
                              "--virtual-keyboard", "--report-log", "log"});
    ASSERT_EQ(reading.action, ctl::Action::run) << reading.error;
    const std::vector<std::string> handed = ctl::handedArguments(reading.invocation, "/home/u/work");
    EXPECT_EQ(handed, (std::vector<std::string>{"profile", "export", "--schemes", "--", "1",
                                                "/home/u/work/sub/p.korvelin.json"}));
    // An operand that reads as an option stays an operand; an absolute file stays as it is.
    const ctl::Reading dashed = ctl::readCommandLine({"profile", "import", "--", "/tmp/-p.json"});
    ASSERT_EQ(dashed.action, ctl::Action::run) << dashed.error;
    const std::vector<std::string> again = ctl::handedArguments(dashed.invocation, "/elsewhere");
    EXPECT_EQ(again.back(), "/tmp/-p.json");
    const ctl::Reading reread = ctl::readCommandLine(again);
    ASSERT_EQ(reread.action, ctl::Action::run) << reread.error;
    EXPECT_EQ(reread.invocation.operands, dashed.invocation.operands);
}

}  // namespace
