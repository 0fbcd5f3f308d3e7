#pragma once
// What korvelinctl hands a running window and what the window answers, as bytes over the
// one-instance socket. Both are a sequence of fields, each "<length>:<bytes>," (length in decimal
// bytes): a request is the tag "korvelinctl-request", the version and the command's arguments;
// an answer is the tag "korvelinctl-answer", the version, the exit status, what the command
// wrote on standard output and what it wrote on standard error. Plain C++.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ctl/CtlCommandLine.h"

namespace ctl {

inline constexpr int kHandoverVersion = 1;
// Most arguments a request carries.
inline constexpr std::size_t kMaxHandedArguments = 64;

// The command line a window is handed for `invocation`: its words, its own options and its
// operands after "--", with file operands made absolute against `workingFolder` (the window
// has its own). The global options stay with this run: the window keeps its own keyboard and
// report log.
std::vector<std::string> handedArguments(const Invocation& invocation,
                                         const std::filesystem::path& workingFolder);

std::string encodeRequest(const std::vector<std::string>& arguments);
// The arguments of a request, or nullopt with `error` saying what is wrong with it.
std::optional<std::vector<std::string>> decodeRequest(std::string_view request, std::string& error);

struct Answer {
    int status = kExitUnreachable;
    std::string out;
    std::string err;
};
std::string encodeAnswer(const Answer& answer);
std::optional<Answer> decodeAnswer(std::string_view answer);

}  // namespace ctl
