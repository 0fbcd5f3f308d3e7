// Geometry, progress animation, command line, arrival guard and text fitting of the upgrade window.
#include "ArrivalGuard.h"
#include "LaunchOptions.h"
#include "ProgressAnimator.h"
#include "WindowLayout.h"
#include "WordEllipsis.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

using namespace fimbrel;

// Window width shared by the layout cases; every expected rectangle below is derived from it. For
// example, the start button is centred as (500 - 180) / 2 = 160, and the exit button sits at 500 -
// 24 - 10 = 466.
constexpr int kWidth = 500;

// The expected values round down on odd widths: (500 - 181) / 2 = 159.5 gives 159. An empty image
// size gives an empty rectangle. The bar has 440 pixels for 400 steps, so its width is steps × 440
// / 400: 200 gives 220 and 41 gives 45.1, truncated to 45. Steps are clamped to 0..400. The status
// width is the window width minus 100, clamped at 0 for an 80-pixel window.
TEST(WindowLayout, PlacesElementsOnA500PixelBackground) {
    struct Case {
        const char* what;
        QRect actual;
        QRect expected;
    };
    const Case cases[] = {
        {"start, centred", layout::startButtonRect(kWidth, {180, 50}), {160, 215, 180, 50}},
        {"start, odd width", layout::startButtonRect(kWidth, {181, 50}), {159, 215, 181, 50}},
        {"exit, top right", layout::exitButtonRect(kWidth, {24, 24}), {466, 3, 24, 24}},
        {"no start image", layout::startButtonRect(kWidth, {}), {}},
        {"no exit image", layout::exitButtonRect(kWidth, {}), {}},
        {"bar, empty", layout::progressBarRect(kWidth, 0), {30, 125, 0, 38}},
        {"bar, half", layout::progressBarRect(kWidth, 200), {30, 125, 220, 38}},
        {"bar, 41 steps", layout::progressBarRect(kWidth, 41), {30, 125, 45, 38}},
        {"bar, full", layout::progressBarRect(kWidth, 400), {30, 125, 440, 38}},
        {"bar, beyond full", layout::progressBarRect(kWidth, 401), {30, 125, 440, 38}},
        {"bar, negative", layout::progressBarRect(kWidth, -1), {30, 125, 0, 38}},
        {"title", layout::titleRect(), {36, 0, 200, 30}},
        {"status", layout::statusRect(kWidth), {50, 85, 400, 30}},
        {"status, narrow window", layout::statusRect(80), {50, 85, 0, 30}},
    };
    // Each failure prints the case label, so a wrong rectangle names its case.
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
    // The status line runs from x = 50 to x = 450 (right edge exclusive).
    const QRect status = layout::statusRect(kWidth);
    // QRect::right() is left + width - 1, so the exclusive right edge is computed by hand here.
    EXPECT_EQ(status.left() + status.width(), 450);
}

// Ticks until the animation stops growing; returns the number of steps taken.
int growUntilIdle(ProgressAnimator& animator, int engineProgress, ProgressAnimator::Tick& last) {
    // Counts every tick that is not Unchanged, including a final Finished tick. The value of the
    // last tick is passed back through `last`.
    int steps = 0;
    // The 1000-tick cap makes a runaway animation fail the count instead of hanging the test.
    for (int guard = 0; guard < 1000; ++guard) {
        last = animator.tick(engineProgress);
        // The Unchanged tick means the animation is idle and is not counted as a step.
        if (last == ProgressAnimator::Tick::Unchanged) return steps;
        ++steps;
        // Finished is counted as a step and stops the loop, because further ticks would keep
        // returning Finished.
        if (last == ProgressAnimator::Tick::Finished) return steps;
    }
    return steps;
}

// Below 100 the display settles one step above four times the engine progress (10 gives 41, 99
// gives 397) and ends on Unchanged. At 100 it stops exactly at 400 and ends on Finished.
TEST(ProgressAnimator, GrowsToFourTimesTheEngineProgressThenWaits) {
    struct Case {
        int progress;
        int steps;
        int displayed;
        ProgressAnimator::Tick last;
    };
    const Case cases[] = {
        {0, 1, 1, ProgressAnimator::Tick::Unchanged},
        {10, 41, 41, ProgressAnimator::Tick::Unchanged},
        {97, 389, 389, ProgressAnimator::Tick::Unchanged},
        {99, 397, 397, ProgressAnimator::Tick::Unchanged},
        {100, 400, 400, ProgressAnimator::Tick::Finished},
    };
    for (const Case& c : cases) {
        ProgressAnimator animator;
        // Value-initialised only so it has a defined value; growUntilIdle overwrites it on the
        // first tick.
        ProgressAnimator::Tick last{};
        EXPECT_EQ(growUntilIdle(animator, c.progress, last), c.steps) << c.progress;
        EXPECT_EQ(animator.displayed(), c.displayed) << c.progress;
        EXPECT_EQ(last, c.last) << c.progress;
    }
}

// After idling at 41 for progress 10, raising progress to 100 takes the remaining 400 - 41 = 359
// steps. Once Finished, further ticks report Finished again, and reset() drops the display back to
// 0.
TEST(ProgressAnimator, ResumesWhenTheEngineMovesOnAndStaysFinished) {
    ProgressAnimator animator;
    ProgressAnimator::Tick last{};
    growUntilIdle(animator, 10, last);
    EXPECT_EQ(growUntilIdle(animator, 100, last), 400 - 41);
    EXPECT_EQ(last, ProgressAnimator::Tick::Finished);
    EXPECT_EQ(animator.tick(100), ProgressAnimator::Tick::Finished);
    EXPECT_EQ(animator.displayed(), 400);
    animator.reset();
    EXPECT_EQ(animator.displayed(), 0);
}

// The word looked for is "slient", matched case-insensitively as a substring of any single
// argument ("x-slient", "/SLIENT"). The spelling "silent" does not match, and neither does the
// word split across two arguments.
TEST(LaunchOptions, SilentWordAnywhereInTheLowerCasedArguments) {
    struct Case {
        QStringList args;
        bool silent;
    };
    const Case cases[] = {
        {{"/SLIENT"}, true},
        {{"x-slient"}, true},
        {{"--virtual-keyboard", "Slient"}, true},
        {{"silent"}, false},
        {{"/silent", "--virtual-keyboard"}, false},
        {{}, false},
        {{"sli", "ent"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selectsSilentMode(c.args), c.silent) << c.args.join(' ').toStdString();
}

// The report log path is taken either from the next argument or from after "=". A trailing
// "--report-log" with nothing after it leaves the path empty.
TEST(LaunchOptions, ReadsVirtualKeyboardAndReportLog) {
    const LaunchOptions a =
        parseLaunchOptions({"slient", "--virtual-keyboard", "--report-log", "/tmp/r.log"});
    EXPECT_TRUE(a.silent);
    EXPECT_TRUE(a.virtualKeyboard);
    EXPECT_EQ(a.reportLog, "/tmp/r.log");
    const LaunchOptions b = parseLaunchOptions({"--report-log=/x/y.log"});
    EXPECT_FALSE(b.silent);
    EXPECT_FALSE(b.virtualKeyboard);
    EXPECT_EQ(b.reportLog, "/x/y.log");
    EXPECT_TRUE(parseLaunchOptions({"--report-log"}).reportLog.isEmpty());
}

// Words are taken as they come; the silent word stays the word even when dressed as an option,
// while any other unknown option refuses the command line.
TEST(LaunchOptions, SilentWordDressedAsAnOptionIsTheWordOtherOptionsAreRefused) {
    struct Case {
        QStringList args;
        commandline::Action action;
        bool silent;
        bool virtualKeyboard;
        QString reportLog;
        QString error;
    };
    using commandline::Action;
    // The silent word is found anywhere, even inside the log path "/x/slient.log" or in "-slient"
    // consumed as the log path. Options read before a refusal stay set, so "--bogus" still leaves
    // silent true. A value glued to "--virtual-keyboard" is refused and leaves the flag false.
    // "--version" gives ShowVersion while still setting silent.
    const Case cases[] = {
        {{"-slient"}, Action::Run, true, false, {}, {}},
        {{"--SLIENT", "--virtual-keyboard"}, Action::Run, true, true, {}, {}},
        {{"/SLIENT", "x-slient", "any", "--report-log", "r.log"}, Action::Run, true, false, "r.log", {}},
        {{"--report-log=/x/slient.log"}, Action::Run, true, false, "/x/slient.log", {}},
        {{"--report-log", "-slient"}, Action::Run, true, false, "-slient", {}},
        {{"-slient", "--bogus"}, Action::Refuse, true, false, {}, "unknown option '--bogus'"},
        {{"-silent"}, Action::Refuse, false, false, {}, "unknown option '-silent'"},
        {{"slient", "--virtual-keyboard=1"},
         Action::Refuse,
         true,
         false,
         {},
         "unexpected value after '--virtual-keyboard'"},
        {{"--version", "-slient"}, Action::ShowVersion, true, false, {}, {}},
    };
    for (const Case& c : cases) {
        // Attaches the joined arguments to every failure in this iteration, covering all five
        // expectations at once.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // A fresh LaunchOptions for each case, so fields set by an earlier case cannot make a
        // later one pass.
        LaunchOptions options;
        const commandline::Reading reading = readLaunchOptions(c.args, options);
        EXPECT_EQ(reading.action, c.action);
        EXPECT_EQ(reading.error, c.error);
        EXPECT_EQ(options.silent, c.silent);
        EXPECT_EQ(options.virtualKeyboard, c.virtualKeyboard);
        EXPECT_EQ(options.reportLog, c.reportLog);
    }
}

TEST(ArrivalGuard, IgnoresArrivalsShortlyAfterAVerification) {
    struct Case {
        int64_t now;
        int64_t lastVerification;
        bool starts;
    };
    // The boundary is inclusive at 1500: a difference of 1499 is still ignored, while 1500 starts.
    // A last verification of 0 lets any later arrival start.
    const Case cases[] = {
        {100000, 0, true},                                                        // no verification yet
        {101000, 100000, false},                                                  // 1 s after
        {101499, 100000, false}, {101500, 100000, true}, {102000, 100000, true},  // 2 s after
    };
    for (const Case& c : cases)
        EXPECT_EQ(arrivalIsOutsideSettleTime(c.now, c.lastVerification), c.starts)
            << c.now - c.lastVerification;
}

// With a 20-pixel bold font, text that exactly fits comes back unchanged. Any narrower width must
// give text ending in "..." that fits the width and keeps only whole words.
TEST(WordEllipsis, CutsAfterTheLastWholeWordThatFits) {
    QFont font;
    font.setPixelSize(20);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const QString text = QStringLiteral("Writing firmware, do not unplug the keyboard");
    const QStringList words = text.split(' ');

    EXPECT_EQ(elideAtWord(text, metrics, metrics.horizontalAdvance(text)), text);
    // The narrowest width tried is the one where the first word plus the dots just fits, so every
    // width in the loop can keep at least one word.
    const int firstWordWidth = metrics.horizontalAdvance(QStringLiteral("Writing..."));
    for (int width : {firstWordWidth, 150, 250, metrics.horizontalAdvance(text) - 1}) {
        const QString cut = elideAtWord(text, metrics, width);
        ASSERT_TRUE(cut.endsWith("...")) << width;
        EXPECT_LE(metrics.horizontalAdvance(cut), width) << width;
        const QString kept = cut.chopped(3);
        // Whole words only: the kept text is the text up to some word's end.
        bool wholeWords = false;
        for (qsizetype n = 1; n <= words.size(); ++n) {
            QString prefix = QStringList(words.mid(0, n)).join(' ');
            // A cut after "firmware," may drop the trailing comma, so both the bare and the comma
            // forms of each prefix are accepted.
            if (prefix.endsWith(',')) prefix.chop(1);
            // Ored over all prefixes: the check passes if the kept text matches any of them.
            wholeWords |= (kept == prefix || kept == QStringList(words.mid(0, n)).join(' '));
        }
        EXPECT_TRUE(wholeWords) << width << " " << cut.toStdString();
    }
    // A single word wider than the room is cut inside.
    const QString cut = elideAtWord(QStringLiteral("Unplugging"), metrics, 50);
    EXPECT_TRUE(cut.endsWith("..."));
    EXPECT_LE(metrics.horizontalAdvance(cut), 50);
}

TEST(WordEllipsis, ChineseAndMixedTextsBreakBetweenCharacters) {
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Liberation Sans")});
    font.setPixelSize(20);
    font.setBold(true);
    const QFontMetrics metrics(font);
    // Treats code points 0x2E80 to 0x9FFF as CJK, where a break may fall between any two
    // characters.
    const auto isCjk = [](QChar c) { return c.unicode() >= 0x2E80 && c.unicode() <= 0x9FFF; };
    const QString texts[] = {
        QStringLiteral(
            "K81\u673A\u68B0\u952E\u76D8\u56FA\u4EF6\u5347\u7EA7\u5DE5\u5177"),  // K81机械键盘固件升级工具
        QStringLiteral("\u6B63\u5728\u5199\u5165 firmware update "
                       "\u8BF7\u52FF\u62D4\u51FA\u952E\u76D8"),  // 正在写入 … 请勿拔出键盘
    };
    for (const QString& text : texts) {
        // Widths start at the first four characters plus the dots and rise in 5-pixel steps to
        // just below the full text width, so every width forces a cut.
        const int first = metrics.horizontalAdvance(text.left(4) + QStringLiteral("..."));
        for (int width = first; width < metrics.horizontalAdvance(text); width += 5) {
            const QString cut = elideAtWord(text, metrics, width);
            ASSERT_TRUE(cut.endsWith("...")) << width;
            EXPECT_LE(metrics.horizontalAdvance(cut), width) << width;
            const QString kept = cut.chopped(3);
            ASSERT_TRUE(text.startsWith(kept)) << width << " " << cut.toStdString();
            // Guarantees that text.at(kept.size()) below is in range.
            ASSERT_LT(kept.size(), text.size());
            const QChar next = text.at(kept.size());
            // Never inside a Latin word, never a CJK run dropped whole.
            EXPECT_TRUE(next.isSpace() || isCjk(next) || isCjk(kept.back()))
                << width << " " << cut.toStdString();
            // If one more CJK character plus the dots would still have fit, the cut stopped too
            // early. This check rules that out.
            if (isCjk(next)) {
                EXPECT_GT(metrics.horizontalAdvance(text.left(kept.size() + 1) + QStringLiteral("...")),
                          width)
                    << width << " " << cut.toStdString();
            }
        }
    }
}

}  // namespace
