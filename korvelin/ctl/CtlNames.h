#pragma once
// The names korvelinctl takes for effects, keys and functions: the catalogues' own names, in
// English or in the interface language `language`, compared without case, spaces or underscores.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/KeyAssignmentModel.h"

namespace ctl {

// `name` lower-cased (ASCII) without spaces and underscores.
std::string foldName(std::string_view name);

// The lighting mode of the effect the lighting page lists as `name`.
std::optional<std::int64_t> effectByName(std::string_view name, int language);
// The effect's name as the lighting page shows it in `language`; empty for a mode it does not list.
std::string effectName(std::int64_t mode, int language);

// The code of one of the keyboard's keys, by its standard name ("left_ctrl") or the name the key
// picture shows ("Left Ctrl").
std::optional<std::int64_t> keyByName(std::string_view name);

// The assignment that gives a key the function `name` (keyCode and layer left for the caller):
// a key of the function picker or a key function ("Vol Up"), "Disable Keys", or KIND:NAME for a
// mouse function, multimedia function, Mac shortcut or macro (play once). None when no function
// has the name.
std::optional<korvelin::KeyAssignment> functionByName(std::string_view name,
                                                      const std::vector<korvelin::MacroName>& macros,
                                                      int language);

}  // namespace ctl
