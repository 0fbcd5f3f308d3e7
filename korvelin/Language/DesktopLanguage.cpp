/*
 * Maps locale names and stored language codes to interface language codes. languageForLocaleName
 * normalises a locale and checks its parts. desktopLanguage passes it the first non-empty locale
 * variable. languageBeforeStore prefers a recognised stored code and otherwise falls back to
 * desktopLanguage.
 */
#include "Language/DesktopLanguage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>

#include "Language/LanguageText.h"

namespace {

// Environment variables that name the message locale, strongest first.
constexpr std::array<const char*, 3> kLocaleVariables{"LC_ALL", "LC_MESSAGES", "LANG"};

// Regions and scripts whose Chinese is written in traditional characters.
constexpr std::array<std::string_view, 4> kTraditionalParts{"tw", "hk", "mo", "hant"};

}  // namespace

int languageForLocaleName(std::string_view locale) {
    // "zh_TW.UTF-8@variant" -> parts "zh", "tw"; encoding and modifier do not matter.
    const std::size_t end = locale.find_first_of(".@");
    // Lower-casing and turning hyphens into underscores makes "zh-Hant" and "ZH_hant" compare
    // alike. The lambda takes unsigned char so that bytes above 127 stay defined for tolower.
    std::string name(locale.substr(0, end));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::replace(name.begin(), name.end(), '-', '_');
    const std::string_view view(name);
    const std::size_t first = view.find('_');
    // When there is no underscore, first is npos and substr takes the whole name. So plain "zh"
    // passes, the loop runs zero times, and the result is Simplified Chinese.
    if (view.substr(0, first) != "zh") {
        return kLanguageEnglish;
    }
    // Checks every part after "zh". For "zh_hant_tw" the first part "hant" returns at once; for
    // "zh_sg" the only part "sg" misses, so the result is Simplified.
    for (std::size_t at = first; at != std::string_view::npos;) {
        const std::size_t next = view.find('_', at + 1);
        const std::string_view part =
            view.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
        if (std::find(kTraditionalParts.begin(), kTraditionalParts.end(), part) !=
            kTraditionalParts.end()) {
            return kLanguageTraditionalChinese;
        }
        at = next;
    }
    return kLanguageSimplifiedChinese;
}

int desktopLanguage() {
    for (const char* variable : kLocaleVariables) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return languageForLocaleName(value);
        }
    }
    return kLanguageEnglish;
}

int languageBeforeStore(const std::optional<std::string>& stored) {
    if (stored) {
        if (stored->empty()) {
            return kLanguageEnglish;
        }
        for (const int language :
             {kLanguageEnglish, kLanguageSimplifiedChinese, kLanguageTraditionalChinese}) {
            // The match is exact against the decimal text, so " 2052" or "2052x" falls through to
            // the desktop language.
            if (*stored == std::to_string(language)) {
                return language;
            }
        }
    }
    return desktopLanguage();
}
