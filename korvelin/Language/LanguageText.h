#pragma once

#include <string>

// Interface language codes.
inline constexpr int kLanguageEnglish = 1033;
inline constexpr int kLanguageSimplifiedChinese = 2052;
inline constexpr int kLanguageTraditionalChinese = 1028;

// The process-wide interface language; starts as Simplified Chinese.
int curLanguage();
void setCurLanguage(int language);

// The text of key in the given language: 1028 Traditional Chinese, 2052 Simplified Chinese,
// any other code English. A key the table lacks yields its code "CHT", "CHS" or "ENG".
std::string languageText(int key, int language);
// The text of key in curLanguage().
std::string languageText(int key);
