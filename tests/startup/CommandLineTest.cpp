// The standard options of the three programs: --help lists every option on stdout, --version
// names the program and the build's version, and a refused command line says why in one line
// on stderr, follows it with the usage and exits 2 without doing anything.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "StartedProgram.h"

namespace {

using startup_test::environmentIn;
using startup_test::Finished;
using startup_test::runToEnd;

struct Program {
    const char* name;
    const char* binary;
    QStringList options;  // what --help must list besides --help and --version
};

const Program kKorvelin{"korvelin",
                        KORVELIN_BINARY,
                        {"--virtual-keyboard", "--report-log <FILE>", "--verbose",
                         "--quit-after-connect", "--quit-after-show"}};
const Program kFimbrel{"fimbrel",
                       FIMBREL_BINARY,
                       {"--virtual-keyboard", "--report-log <FILE>", "slient"}};
const Program kPack{"fimbrel-pack",
                    FIMBREL_PACK_BINARY,
                    {"--tool <FIMBREL>", "--from <FOLDER>", "--out <PACKED>", "hex2bin"}};

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    Finished run(const Program& program, const QStringList& arguments) {
        return runToEnd(program.binary, arguments, environmentIn(dir_));
    }
    // As on a machine without a display: --help and --version must not need a window system.
    Finished runWithoutDisplay(const Program& program, const QStringList& arguments) {
        QProcessEnvironment env = environmentIn(dir_);
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
        return runToEnd(program.binary, arguments, env);
    }
    // Nothing of a run was made: no store, no working folder, no report log.
    void expectNothingMade() {
        const QStringList made = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        EXPECT_TRUE(made.isEmpty()) << made.join(' ').toStdString();
    }
    QTemporaryDir dir_;
};

TEST_F(CommandLineTest, HelpListsEveryOptionOnStandardOutput) {
    for (const Program* program : {&kKorvelin, &kFimbrel, &kPack}) {
        SCOPED_TRACE(program->name);
        for (const char* help : {"--help", "-h"}) {
            const Finished finished = runWithoutDisplay(*program, {help});
            EXPECT_EQ(finished.status, 0) << finished.err.toStdString();
            EXPECT_TRUE(finished.err.isEmpty()) << finished.err.toStdString();
            EXPECT_TRUE(finished.out.startsWith("Usage: ")) << finished.out.toStdString();
            // An option's line: indented, its short form first when it has one, then its meaning.
            for (const QString& option : QStringList{"--help", "--version"} + program->options) {
                const QRegularExpression line(
                    "^ +(-[a-z], )?" + QRegularExpression::escape(option) + " +[A-Z]\\w",
                    QRegularExpression::MultilineOption);
                EXPECT_TRUE(line.match(finished.out).hasMatch()) << option.toStdString();
            }
        }
        expectNothingMade();
    }
}

TEST_F(CommandLineTest, VersionNamesTheProgramAndTheBuildsVersion) {
    for (const Program* program : {&kKorvelin, &kFimbrel, &kPack}) {
        SCOPED_TRACE(program->name);
        const Finished finished = runWithoutDisplay(*program, {"--version"});
        EXPECT_EQ(finished.status, 0) << finished.err.toStdString();
        EXPECT_EQ(finished.out, QString(program->name) + " " PROJECT_VERSION_TEXT "\n");
        EXPECT_TRUE(finished.err.isEmpty()) << finished.err.toStdString();
    }
    expectNothingMade();
}

// Refused command lines: the first line names the fault, the usage (the --help text) follows.
TEST_F(CommandLineTest, RefusedCommandLineSaysWhyThenShowsTheUsageAndExits2) {
    struct Case {
        const Program* program;
        QStringList arguments;
        QString line;
    };
    const Case cases[] = {
        {&kKorvelin, {"--bogus"}, "korvelin: unknown option '--bogus'"},
        {&kKorvelin, {"--virtual-keyboard", "-bogus", "-x"}, "korvelin: unknown options '-bogus', '-x'"},
        {&kKorvelin, {"--help", "--bogus=1"}, "korvelin: unknown option '--bogus=1'"},
        {&kKorvelin,
         {"--virtual-keyboard", "--report-log"},
         "korvelin: missing value after '--report-log'"},
        {&kKorvelin, {"--virtual-keyboard", "stray"}, "korvelin: unexpected argument 'stray'"},
        {&kFimbrel, {"slient", "--virtual-keyboard", "--bogus"}, "fimbrel: unknown option '--bogus'"},
        {&kFimbrel, {"slient", "--report-log"}, "fimbrel: missing value after '--report-log'"},
        {&kPack, {"--bogus"}, "fimbrel-pack: unknown option '--bogus'"},
        {&kPack, {}, "fimbrel-pack: packing needs --tool, --from, --out"},
        {&kPack, {"--tool", "a", "--from", "b"}, "fimbrel-pack: packing needs --out"},
        {&kPack, {"hex2bin", "in.hex"}, "fimbrel-pack: hex2bin takes IN.hex and OUT.bin"},
        {&kPack, {"hex2bin", "in.hex", "out.bin", "--out", "x"}, "fimbrel-pack: hex2bin takes no --out"},
        {&kPack,
         {"pack", "--tool", "a", "--from", "b", "--out", "c"},
         "fimbrel-pack: unexpected argument 'pack'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.program->name + (' ' + c.arguments.join(' '))).toStdString());
        const QString usage = run(*c.program, {"--help"}).out;
        const Finished finished = run(*c.program, c.arguments);
        EXPECT_EQ(finished.status, 2);
        EXPECT_TRUE(finished.out.isEmpty()) << finished.out.toStdString();
        EXPECT_EQ(finished.err, c.line + '\n' + usage);
    }
    expectNothingMade();
}

}  // namespace
