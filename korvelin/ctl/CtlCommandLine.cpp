/*
 * Reads korvelinctl's argument list into an Invocation and writes the help text. readCommandLine()
 * first scans for --help or --version. It then walks the words: option words are looked up by name
 * among the global options and every sub-command's options, and the rest become positional words.
 * The sub-command is the row of commands() with the most words that start those positional words.
 * The remaining words must match its operand count, and each option given must be global or the
 * command's own. A refusal carries one line naming the fault.
 */
#include "ctl/CtlCommandLine.h"

#include <algorithm>
#include <sstream>

namespace ctl {

namespace {

constexpr std::string_view kHelp = "help";
constexpr std::string_view kVersion = "version";
constexpr std::string_view kEndOfOptions = "--";
// Width of the first column of the help.
constexpr std::size_t kHelpColumn = 34;

// Built once, on first use.
const std::vector<OptionSpec>& globalOptions() {
    static const std::vector<OptionSpec> options{
        {kOptionVirtualKeyboard, {}, "Talk to the built-in model of the keyboard instead of USB."},
        {kOptionReportLog, "FILE", "Append one line per feature report set or got to FILE."},
        {kOptionVerbose,
         {},
         "Also print the store's and the transport's diagnostics on standard error."},
    };
    return options;
}

// The option named `name` of any sub-command or the global ones.
const OptionSpec* findOption(std::string_view name) {
    for (const OptionSpec& option : globalOptions()) {
        if (option.name == name) return &option;
    }
    for (const CommandSpec& command : commands()) {
        for (const OptionSpec& option : command.options) {
            if (option.name == name) return &option;
        }
    }
    return nullptr;
}

// A lone "-" is a positional word, not an option.
bool isOptionWord(std::string_view word) { return word.size() > 1 && word.front() == '-'; }

// "--name=value" -> name "name", value "value"; one or two leading dashes.
std::pair<std::string_view, std::optional<std::string_view>> splitOption(std::string_view word) {
    // Example: "--layer=2" gives name "layer" and value "2"; "-h" gives "h" with no value;
    // "--name=" gives an empty value that is present.
    word.remove_prefix(word.starts_with("--") ? 2 : 1);
    if (const std::size_t equals = word.find('='); equals != std::string_view::npos) {
        return {word.substr(0, equals), word.substr(equals + 1)};
    }
    return {word, std::nullopt};
}

// Words joined by single spaces, for example "profile select".
std::string commandName(const CommandSpec& command) {
    std::string name;
    for (const std::string_view word : command.words) {
        if (!name.empty()) name += ' ';
        name += word;
    }
    return name;
}

std::string synopsis(const CommandSpec& command) {
    std::string line = commandName(command);
    for (const std::string_view operand : command.operands) {
        line += ' ';
        line += operand;
    }
    return line;
}

std::string optionSynopsis(const OptionSpec& option) {
    std::string text = "--" + std::string(option.name);
    if (!option.value.empty()) text += ' ' + std::string(option.value);
    return text;
}

void helpRow(std::ostringstream& out, std::string_view indent, const std::string& first,
             std::string_view help) {
    std::string row = std::string(indent) + first;
    // Pads to kHelpColumn; a row of 34 characters or more gets two spaces instead. Example: a
    // 22-character row gets 12 spaces, a 40-character row gets 2.
    row += row.size() < kHelpColumn ? std::string(kHelpColumn - row.size(), ' ') : std::string("  ");
    out << row << help << '\n';
}

Reading refuse(std::string error) {
    Reading reading;
    reading.action = Action::refuse;
    reading.error = std::move(error);
    return reading;
}

}  // namespace

std::optional<std::string> Invocation::value(std::string_view option) const {
    const auto it = options.find(option);
    if (it == options.end()) return std::nullopt;
    return it->second;
}

Reading readCommandLine(const std::vector<std::string>& arguments) {
    for (const std::string& word : arguments) {
        // The scan stops at "--", so a "--help" after it is an operand, not a request for help.
        if (word == kEndOfOptions) break;
        if (!isOptionWord(word)) continue;
        const std::string_view name = splitOption(word).first;
        // Short forms "h" and "v" count too, with one dash or two.
        if (name == kHelp || name == "h") return Reading{Action::help, {}, {}};
        if (name == kVersion || name == "v") return Reading{Action::version, {}, {}};
    }

    Invocation invocation;
    std::vector<std::string> words;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // Only the first "--" ends the options; a later one is a positional word.
        if (!optionsEnded && word == kEndOfOptions) {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !isOptionWord(word)) {
            words.push_back(word);
            continue;
        }
        const auto [name, inlineValue] = splitOption(word);
        const OptionSpec* option = findOption(name);
        if (option == nullptr) return refuse("unknown option '" + word + "'");
        std::string value;
        if (option->value.empty()) {
            // A switch given with "=value" is refused, even with an empty value.
            if (inlineValue) return refuse("option '--" + std::string(name) + "' takes no value");
        } else if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken as the value even if it starts with a dash, and is
            // skipped as a word.
            value = arguments[++i];
        } else {
            return refuse("option '--" + std::string(name) + "' needs a value " +
                          std::string(option->value));
        }
        // A repeated option is refused, even with the same value.
        if (!invocation.options.emplace(std::string(name), std::move(value)).second) {
            return refuse("option '--" + std::string(name) + "' is given twice");
        }
    }

    // The sub-command with the most words that start the positional words.
    const CommandSpec* found = nullptr;
    for (const CommandSpec& command : commands()) {
        // For words "profile select 2", a row "profile select" matches and leaves operand "2". Of
        // two matching rows, the one with more words wins; of equal length, the first listed.
        if (command.words.size() > words.size()) continue;
        if (!std::equal(command.words.begin(), command.words.end(), words.begin())) continue;
        if (found == nullptr || command.words.size() > found->words.size()) found = &command;
    }
    if (found == nullptr) {
        if (words.empty()) return refuse("no command given");
        std::string typed = words.front();
        // The message names at most the first two words typed.
        if (words.size() > 1) typed += ' ' + words[1];
        return refuse("unknown command '" + typed + "'");
    }
    invocation.command = found;
    invocation.operands.assign(words.begin() + static_cast<std::ptrdiff_t>(found->words.size()),
                               words.end());
    // The operand count must match exactly; no operand is optional.
    if (invocation.operands.size() != found->operands.size()) {
        return refuse("usage: " + synopsis(*found));
    }
    // Options were accepted if any command knows them; now each must be global or belong to the
    // chosen command.
    for (const auto& [name, value] : invocation.options) {
        const bool global = std::any_of(globalOptions().begin(), globalOptions().end(),
                                        [&](const OptionSpec& o) { return o.name == name; });
        const bool own = std::any_of(found->options.begin(), found->options.end(),
                                     [&](const OptionSpec& o) { return o.name == name; });
        if (!global && !own) {
            return refuse("option '--" + name + "' does not go with '" + commandName(*found) + "'");
        }
    }
    invocation.virtualKeyboard = invocation.has(kOptionVirtualKeyboard);
    invocation.verbose = invocation.has(kOptionVerbose);
    invocation.reportLog = invocation.value(kOptionReportLog).value_or(std::string());
    // Global options are copied into fields; an empty --report-log value, as in "--report-log=",
    // is refused.
    if (invocation.has(kOptionReportLog) && invocation.reportLog.empty()) {
        return refuse("option '--report-log' needs a file name");
    }
    return Reading{Action::run, std::move(invocation), {}};
}

// Lists the commands in table order with each command's options indented under it, then the global
// options, naming rules and exit statuses.
std::string helpText(std::string_view program) {
    std::ostringstream out;
    out << "Usage: " << program << " [OPTION]... COMMAND [ARGUMENT]...\n"
        << "Changes the profile, lighting, keys and game mode of the 81-key keyboard without "
           "opening Korvelin's window.\n"
        << "While Korvelin's window runs, the command is handed to it: the window makes the change "
           "as if clicked, shows it, and answers with the same output and exit status. Its own "
           "keyboard and report log are used then; --report-log and --verbose apply only when no "
           "window runs.\n"
        << "Without a window it holds Korvelin's instance socket while it works: a Korvelin started "
           "meanwhile waits for it (at most 45 s) and starts after it, another korvelinctl ends with "
           "status 1.\n"
        << "\nCommands:\n";
    for (const CommandSpec& command : commands()) {
        helpRow(out, "  ", synopsis(command), command.help);
        for (const OptionSpec& option : command.options) {
            helpRow(out, "      ", optionSynopsis(option), option.help);
        }
    }
    out << "\nOptions:\n";
    for (const OptionSpec& option : globalOptions()) {
        helpRow(out, "  ", optionSynopsis(option), option.help);
    }
    helpRow(out, "  ", "-h, --help", "Display this help and exit.");
    helpRow(out, "  ", "-v, --version", "Output version information and exit.");
    out << "\nEffects, keys and functions are named as Korvelin's window names them, in English or "
           "the interface language; case and spaces do not matter. A function of another kind than "
           "a key is written KIND:NAME, for example \"Mouse:Left Click\", \"Multimedia:Stop\" or "
           "\"Macro:NAME\".\n"
        << "\nExit status:\n";
    helpRow(out, "  ", "0", "done");
    helpRow(out, "  ", "1",
            "the keyboard or its settings were not reached, or the change was not "
            "stored or not taken");
    helpRow(out, "  ", "2", "bad command line");
    helpRow(out, "  ", "3", "no such profile, scheme, key, function or effect");
    return out.str();
}

}  // namespace ctl
