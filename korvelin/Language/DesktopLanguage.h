#pragma once

#include <optional>
#include <string>
#include <string_view>

// The interface language that suits a locale name such as "zh_CN.UTF-8", "zh-Hant" or
// "en_US": Simplified Chinese (2052) for Chinese written in simplified characters (mainland
// China, Singapore, "zh" alone, the "Hans" script), Traditional Chinese (1028) for Taiwan,
// Hong Kong, Macao and the "Hant" script, English (1033) for anything else.
int languageForLocaleName(std::string_view locale);

// The desktop's interface language: the locale that selects message texts, taken from the
// first set of LC_ALL, LC_MESSAGES and LANG, as languageForLocaleName() maps it.
int desktopLanguage();

// The interface language before a store is open: the language code `stored` in the store file
// ("1033", "2052" or "1028"; empty reads as English), else, without a stored value or with one
// that is no language, the desktop's.
int languageBeforeStore(const std::optional<std::string>& stored);
