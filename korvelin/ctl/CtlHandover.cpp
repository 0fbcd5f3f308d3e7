/*
 * Turns a korvelinctl command into a byte request for a running window, and turns the window's
 * answer back, both as runs of "<length>:<bytes>," fields. handedArguments rebuilds the command
 * line from a parsed Invocation. encodeRequest puts the request tag and kHandoverVersion in front,
 * and decodeRequest checks both and caps the number of fields. encodeAnswer and decodeAnswer do
 * the same for an exit status and the two output texts, in exactly five fields. A mismatched tag
 * or version is refused, so both sides must share kHandoverVersion.
 */
#include "ctl/CtlHandover.h"

#include <charconv>

namespace ctl {

namespace {

constexpr std::string_view kRequestTag = "korvelinctl-request";
constexpr std::string_view kAnswerTag = "korvelinctl-answer";
constexpr std::string_view kEndOfOptions = "--";
constexpr char kLengthEnd = ':';
constexpr char kFieldEnd = ',';
// Digits of the longest length a field may announce.
constexpr std::size_t kMaxLengthDigits = 9;

void putField(std::string& out, std::string_view field) {
    // "abc" becomes "3:abc," and an empty field becomes "0:,". The bytes are copied as they are,
    // because the length, not a terminator, marks where the field ends.
    out += std::to_string(field.size());
    out += kLengthEnd;
    out += field;
    out += kFieldEnd;
}

// The fields of `text`, or nullopt when it is not a whole sequence of fields.
std::optional<std::vector<std::string_view>> fields(std::string_view text, std::size_t maxFields) {
    std::vector<std::string_view> result;
    while (!text.empty()) {
        // Checked before each field, so a text with more than maxFields fields fails rather than
        // being cut short. Empty text gives an empty vector.
        if (result.size() == maxFields) return std::nullopt;
        const std::size_t colon = text.find(kLengthEnd);
        // The length needs one to nine digits, which keeps it below 10^9 so that length + 1 cannot
        // overflow.
        if (colon == std::string_view::npos || colon == 0 || colon > kMaxLengthDigits) {
            return std::nullopt;
        }
        std::size_t length = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + colon, length);
        if (error != std::errc() || end != text.data() + colon) return std::nullopt;
        text.remove_prefix(colon + 1);
        // Each field must be followed by ','. "3:abc,2:hi," yields "abc" and "hi", while "3:ab,"
        // fails.
        if (text.size() < length + 1 || text[length] != kFieldEnd) return std::nullopt;
        result.push_back(text.substr(0, length));
        text.remove_prefix(length + 1);
    }
    return result;
}

// The whole text must parse as an int; empty text or trailing characters give nullopt.
std::optional<int> number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::vector<std::string> handedArguments(const Invocation& invocation,
                                         const std::filesystem::path& workingFolder) {
    std::vector<std::string> arguments(invocation.command->words.begin(),
                                       invocation.command->words.end());
    // Options go out in the command's declared order, not as typed. An option whose spec has no
    // value name becomes a bare "--name".
    for (const OptionSpec& option : invocation.command->options) {
        if (const std::optional<std::string> value = invocation.value(option.name)) {
            std::string word = "--" + std::string(option.name);
            if (!option.value.empty()) word += '=' + *value;
            arguments.push_back(std::move(word));
        }
    }
    // "--" ends the options, so the window does not read an operand starting with '-' as an
    // option.
    arguments.emplace_back(kEndOfOptions);
    for (std::size_t i = 0; i < invocation.operands.size(); ++i) {
        const std::string& operand = invocation.operands[i];
        const bool file = i < invocation.command->operands.size() &&
                          invocation.command->operands[i] == kOperandFile;
        // File operands are joined to workingFolder and normalised, so "../x.json" under "/work/a"
        // becomes "/work/x.json". An absolute operand replaces the folder under filesystem::path's
        // operator/.
        arguments.push_back(file ? (workingFolder / operand).lexically_normal().string() : operand);
    }
    return arguments;
}

std::string encodeRequest(const std::vector<std::string>& arguments) {
    std::string out;
    putField(out, kRequestTag);
    putField(out, std::to_string(kHandoverVersion));
    for (const std::string& argument : arguments) putField(out, argument);
    return out;
}

std::optional<std::vector<std::string>> decodeRequest(std::string_view request, std::string& error) {
    // Allows two fields more than the argument limit, for the tag and the version.
    const auto parts = fields(request, kMaxHandedArguments + 2);
    if (!parts || parts->size() < 2 || (*parts)[0] != kRequestTag) {
        error = "the request is not a korvelinctl command";
        return std::nullopt;
    }
    if (number((*parts)[1]) != kHandoverVersion) {
        error = "the request comes from another version of korvelinctl";
        return std::nullopt;
    }
    // The arguments are every field after the tag and the version.
    return std::vector<std::string>(parts->begin() + 2, parts->end());
}

std::string encodeAnswer(const Answer& answer) {
    std::string out;
    putField(out, kAnswerTag);
    putField(out, std::to_string(kHandoverVersion));
    putField(out, std::to_string(answer.status));
    putField(out, answer.out);
    putField(out, answer.err);
    return out;
}

std::optional<Answer> decodeAnswer(std::string_view answer) {
    // The five fields are the tag, version, status, standard output and standard error.
    constexpr std::size_t kAnswerFields = 5;
    const auto parts = fields(answer, kAnswerFields);
    if (!parts || parts->size() != kAnswerFields || (*parts)[0] != kAnswerTag ||
        number((*parts)[1]) != kHandoverVersion) {
        return std::nullopt;
    }
    const std::optional<int> status = number((*parts)[2]);
    if (!status) return std::nullopt;
    return Answer{*status, std::string((*parts)[3]), std::string((*parts)[4])};
}

}  // namespace ctl
