#pragma once
// korvelinctl's command line: global options, then a sub-command of one or two words, its
// operands and its own options. Plain C++; the sub-commands are rows of one table
// (ctl::commands()), so a new one is a new row.
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvelin {
class KeyboardCore;
}

namespace ctl {

// Documented exit statuses.
inline constexpr int kExitDone = 0;
inline constexpr int kExitUnreachable = 1;  // keyboard or store not reached, change not stored/taken
inline constexpr int kExitUsage = 2;        // bad command line
inline constexpr int kExitNotFound = 3;     // no such profile, scheme, key, function or effect

// Options every sub-command takes.
inline constexpr std::string_view kOptionVirtualKeyboard = "virtual-keyboard";
inline constexpr std::string_view kOptionReportLog = "report-log";
inline constexpr std::string_view kOptionVerbose = "verbose";
// Options of single sub-commands.
inline constexpr std::string_view kOptionJson = "json";
inline constexpr std::string_view kOptionColour = "colour";
inline constexpr std::string_view kOptionBrightness = "brightness";
inline constexpr std::string_view kOptionSpeed = "speed";
inline constexpr std::string_view kOptionDirection = "direction";
inline constexpr std::string_view kOptionRandom = "random";
inline constexpr std::string_view kOptionLayer = "layer";
inline constexpr std::string_view kOptionSchemes = "schemes";
inline constexpr std::string_view kOptionName = "name";
// How the help names an operand that is a file's path.
inline constexpr std::string_view kOperandFile = "FILE";

struct Invocation;

// What a sub-command needs to run.
enum class Needs {
    store,     // the store (the keyboard is looked for and reported, not required)
    keyboard,  // the store and the keyboard: the command changes something
};

// What a sub-command works on and writes to: korvelinctl's own session, or a running window that
// was handed the command. Main thread (of whoever runs the command) only.
class Reach {
public:
    virtual ~Reach() = default;
    // Opens the store, and requires the keyboard when `needs` says so; 0 when done, else the
    // exit status after the message was written.
    virtual int open(Needs needs) = 0;
    // After open(): the core, the keyboard's presence and the language of the messages.
    virtual korvelin::KeyboardCore& core() = 0;
    virtual bool keyboardPresent() const = 0;
    virtual int language() const = 0;
    // What a command reads (standard output) and its messages (standard error).
    virtual std::ostream& out() = 0;
    virtual std::ostream& err() = 0;

    enum class ChangeEnd { taken, notTaken, notStored };
    // Calls `end` once the downloads of the change made have their results (at once, or later
    // from the event loop).
    virtual void afterChange(std::function<void(ChangeEnd)> end) = 0;

    // Set by a command once its change is stored; the run then waits for the change's downloads.
    bool changeMade = false;
};

// Runs one sub-command: checks its operands and options (kExitUsage), opens what it needs
// through `reach`, and makes its change or writes what it reads; returns the exit status.
using CommandRun = int (*)(Reach& reach, const Invocation& invocation);

struct OptionSpec {
    std::string_view name;
    std::string_view value;  // what the help names the value; empty for a switch
    std::string_view help;
};

struct CommandSpec {
    std::vector<std::string_view> words;     // "profile", "select"
    std::vector<std::string_view> operands;  // as the help names them: "NUMBER"
    std::vector<OptionSpec> options;         // its own options
    CommandRun run = nullptr;
    std::string_view help;
};

// Every sub-command, in the order the help lists them.
std::span<const CommandSpec> commands();

// Runs the command of `invocation` on `reach`; `done` gets its exit status once its change is
// stored and its downloads have their results (or it was refused). `reach` outlives the call.
void execute(Reach& reach, const Invocation& invocation, std::function<void(int)> done);

// A command line as read.
struct Invocation {
    const CommandSpec* command = nullptr;
    std::vector<std::string> operands;
    std::map<std::string, std::string, std::less<>> options;  // name -> value ("" for a switch)
    bool virtualKeyboard = false;
    std::string reportLog;
    bool verbose = false;

    bool has(std::string_view option) const { return options.find(option) != options.end(); }
    std::optional<std::string> value(std::string_view option) const;
};

enum class Action { run, help, version, refuse };

struct Reading {
    Action action = Action::run;
    Invocation invocation;
    std::string error;  // with refuse: one line naming the fault
};

// Reads `arguments` (without the program name). Options may come anywhere, as "--name value",
// "--name=value" or with one dash; "--" ends the options. --help and --version win over every
// other fault.
Reading readCommandLine(const std::vector<std::string>& arguments);

// The help text: usage, sub-commands with their options, global options and exit statuses.
std::string helpText(std::string_view program);

}  // namespace ctl
