/*
 * Turns names typed on korvelinctl's command line into lighting modes, key codes and key
 * assignments, and turns a lighting mode back into its name. Every comparison runs foldName on
 * both sides, so case, spaces and underscores never matter, and a text-table name matches in
 * English or in the given interface language. functionByName first tries a KIND:NAME split against
 * the function types and hands the rest to the picker, mouse, multimedia, Mac-shortcut or macro
 * lookup. Without a recognised kind it tries Disable Keys, then the key functions, then the three
 * choice lists in that order.
 */
#include "ctl/CtlNames.h"

#include <algorithm>
#include <cctype>

#include "Catalogue/CustomKeyCodeMap.h"
#include "Catalogue/KeyCode.h"
#include "Catalogue/LightEffects.h"
#include "Language/LanguageText.h"

namespace ctl {

namespace {

// The text the key page gives a disabled key.
constexpr int kTextDisableKeys = 102;
// Splits KIND:NAME in functionByName. A colon at position 0, or a kind that matches no function
// type, sends the whole name, colon included, on to the plain lookups.
constexpr char kKindSeparator = ':';

// Whether `name` is the text `textKey` in English or in `language`.
bool namesText(std::string_view folded, int textKey, int language) {
    // Both table texts are folded too, so "Disable Keys", "disable_keys" and "DISABLEKEYS" all
    // match. English is tried first, so an English name works whatever the interface language.
    return folded == foldName(languageText(textKey, kLanguageEnglish)) ||
           folded == foldName(languageText(textKey, language));
}

// Takes the first choice in list order whose own text or table text matches. The assignment's text
// is the table text in `language`, not what the user typed. For example, folded "leftclick"
// against a choice whose text is "Left Click" gives that kind, with the choice's code as value.
std::optional<korvelin::KeyAssignment> choiceNamed(std::string_view folded,
                                                   const std::vector<FunctionChoice>& choices,
                                                   MacroType kind, int language) {
    for (const FunctionChoice& choice : choices) {
        if (folded == foldName(choice.text) || namesText(folded, choice.textId, language)) {
            korvelin::KeyAssignment assignment;
            assignment.kind = kind;
            assignment.value = choice.code;
            assignment.text = languageText(choice.textId, language);
            return assignment;
        }
    }
    return std::nullopt;
}

// A key of the function picker (or a key function), by its short name or its standard name.
std::optional<korvelin::KeyAssignment> keyFunctionNamed(std::string_view folded) {
    std::optional<int> code;
    // Short names of the picker's functions are tried before standard key names, and the first
    // match in map order is taken.
    for (const auto& [entryCode, entry] : CustomKeyFuncCodeMap()) {
        if (folded == foldName(entry.short_name)) {
            code = entryCode;
            break;
        }
    }
    if (!code) {
        for (const auto& [standardName, entry] : KB_108K_SuperKeyNameMap()) {
            // A standard key name counts only if its code also has a picker entry, so the
            // short-name lookup below finds an entry whichever path set the code.
            if (folded == foldName(standardName) && findCustomKeyFuncCode(entry.key_code) != nullptr) {
                code = entry.key_code;
                break;
            }
        }
    }
    if (!code) return std::nullopt;
    korvelin::KeyAssignment assignment;
    assignment.kind = MacroType::keyboardFunction;
    assignment.value = *code;
    assignment.text = findCustomKeyFuncCode(*code)->short_name;
    return assignment;
}

// Unlike the catalogue lookups this gets the raw name. With macros "My Macro" and "my_macro", the
// input "my_macro" picks the second by exact match, though both fold to "mymacro".
std::optional<korvelin::KeyAssignment> macroNamed(std::string_view name,
                                                  const std::vector<korvelin::MacroName>& macros) {
    // Macro names are the user's own: the exact name first, then without case and spaces.
    auto it = std::find_if(macros.begin(), macros.end(),
                           [&](const korvelin::MacroName& macro) { return macro.name == name; });
    // The folded fallback takes the first macro in list order whose folded name matches.
    if (it == macros.end()) {
        it = std::find_if(macros.begin(), macros.end(), [&](const korvelin::MacroName& macro) {
            return foldName(macro.name) == foldName(name);
        });
    }
    if (it == macros.end()) return std::nullopt;
    korvelin::KeyAssignment assignment;
    assignment.kind = MacroType::macro;
    assignment.value = it->id;
    // Macros chosen by name always play once, and the macro's own name becomes the assignment
    // text.
    assignment.playMode = kPlayModeOnce;
    assignment.text = it->name;
    return assignment;
}

}  // namespace

// Example: "Left_Ctrl" becomes "leftctrl". Each byte goes through unsigned char, so bytes above
// 127 never reach tolower as negative values.
std::string foldName(std::string_view name) {
    std::string folded;
    folded.reserve(name.size());
    for (const char c : name) {
        if (c == ' ' || c == '_') continue;
        folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return folded;
}

// Returns the mode of the first listed effect whose table text matches, in English or in
// `language`.
std::optional<std::int64_t> effectByName(std::string_view name, int language) {
    const std::string folded = foldName(name);
    for (const LightEffectName& effect : lightEffectNames()) {
        if (namesText(folded, effect.textKey, language)) return effect.mode;
    }
    return std::nullopt;
}

// The first listed effect with this mode gives the name. An unlisted mode gives an empty string.
std::string effectName(std::int64_t mode, int language) {
    for (const LightEffectName& effect : lightEffectNames()) {
        if (effect.mode == mode) return languageText(effect.textKey, language);
    }
    return {};
}

// Standard names win over the names the key picture shows. A standard name counts only when its
// code is in the code map.
std::optional<std::int64_t> keyByName(std::string_view name) {
    const std::string folded = foldName(name);
    const KeyCodeMap& keys = KB_108K_SuperKeyCodeMap();
    for (const auto& [standardName, entry] : KB_108K_SuperKeyNameMap()) {
        if (folded == foldName(standardName) && keys.count(entry.key_code) != 0) {
            return entry.key_code;
        }
    }
    // Falls back to the full names in the code map and returns the first match in map order.
    for (const auto& [code, entry] : keys) {
        if (folded == foldName(entry.full_name)) return code;
    }
    return std::nullopt;
}

std::optional<korvelin::KeyAssignment> functionByName(std::string_view name,
                                                      const std::vector<korvelin::MacroName>& macros,
                                                      int language) {
    // Requiring separator > 0 keeps a leading colon from producing an empty kind.
    if (const std::size_t separator = name.find(kKindSeparator);
        separator != std::string_view::npos && separator > 0) {
        const std::string kind = foldName(name.substr(0, separator));
        const std::string_view rest = name.substr(separator + 1);
        // The first type whose text or table text matches the kind decides the result. Its
        // lookup's result is returned even when empty, so a known kind with an unknown name never
        // falls through to the plain lookups.
        for (const FunctionChoice& type : customKeyFunctionTypes()) {
            if (kind != foldName(type.text) && !namesText(kind, type.textId, language)) continue;
            switch (static_cast<MacroType>(type.code)) {
            case MacroType::keyboardFunction: return keyFunctionNamed(foldName(rest));
            case MacroType::mouse:
                return choiceNamed(foldName(rest), mouseFunctions(), MacroType::mouse, language);
            case MacroType::multimedia:
                return choiceNamed(foldName(rest), multimediaFunctions(), MacroType::multimedia,
                                   language);
            case MacroType::macShortcut:
                return choiceNamed(foldName(rest), macShortcuts(), MacroType::macShortcut, language);
            // The macro lookup gets the unfolded rest so that an exact match can win.
            case MacroType::macro: return macroNamed(rest, macros);
            default: return std::nullopt;
            }
        }
    }
    const std::string folded = foldName(name);
    // Disable Keys is checked before the key functions. Its value is 1 and its label is the table
    // text in `language`.
    if (namesText(folded, kTextDisableKeys, language)) {
        korvelin::KeyAssignment assignment;
        assignment.kind = MacroType::disabled;
        assignment.value = 1;
        assignment.text = languageText(kTextDisableKeys, language);
        return assignment;
    }
    if (auto assignment = keyFunctionNamed(folded)) return assignment;
    // Without a kind, the lists are tried in this order and the first hit wins, so a name present
    // in both the mouse and multimedia lists gives the mouse function. The KIND:NAME form reaches
    // the other one.
    for (const auto& [choices, kind] : {std::pair{&mouseFunctions(), MacroType::mouse},
                                        std::pair{&multimediaFunctions(), MacroType::multimedia},
                                        std::pair{&macShortcuts(), MacroType::macShortcut}}) {
        if (auto assignment = choiceNamed(folded, *choices, kind, language)) return assignment;
    }
    return std::nullopt;
}

}  // namespace ctl
