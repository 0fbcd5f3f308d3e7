#pragma once

// The downloads a virtual keyboard took, in order, named by their command: "keys top",
// "keys fn", "macros", "system", "colours", and for a lighting mode "lighting" or, when it
// switched to the per-key colours, "user lighting".

#include <cstddef>
#include <string>
#include <vector>

#include "Protocol/ReportFormat.h"
#include "VirtualConfigKeyboard.h"

namespace testsupport {

inline std::vector<std::string> downloadsOf(const vkb::VirtualConfigKeyboard& keyboard) {
    std::vector<std::string> names;
    const auto reports = keyboard.received();
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (!reports[i].isCommand) {
            continue;
        }
        switch (reports[i].bytes[protocol::kCommandCodeOffset]) {
        case protocol::kCmdKeyTableTop: names.push_back("keys top"); break;
        case protocol::kCmdKeyTableFn: names.push_back("keys fn"); break;
        case protocol::kCmdMacroTable: names.push_back("macros"); break;
        case protocol::kCmdSystemSettings: names.push_back("system"); break;
        case protocol::kCmdPerKeyColours: names.push_back("colours"); break;
        case protocol::kCmdLightMode: {
            const bool user = i + 1 < reports.size() && !reports[i + 1].isCommand &&
                              reports[i + 1].bytes[protocol::kLightModeOffset] ==
                                  protocol::kUserLightMode;
            names.push_back(user ? "user lighting" : "lighting");
            break;
        }
        default: break;
        }
    }
    return names;
}

}  // namespace testsupport
