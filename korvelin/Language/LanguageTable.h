#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

// One interface text of a language table (UTF-8).
struct LanguageText {
    int key;
    std::string_view text;
};

template <std::size_t N>
constexpr bool isSortedByKey(const LanguageText (&texts)[N]) {
    return std::is_sorted(std::begin(texts), std::end(texts),
                          [](const LanguageText& a, const LanguageText& b) { return a.key < b.key; }) &&
           std::adjacent_find(std::begin(texts), std::end(texts),
                              [](const LanguageText& a, const LanguageText& b) {
                                  return a.key == b.key;
                              }) == std::end(texts);
}

// The text of key in a table sorted by key; nullptr when the table does not hold it.
const std::string_view* findLanguageText(std::span<const LanguageText> texts, int key);

// Looks key up in the primary texts; a key they lack, or whose text equals the table's code,
// is looked up in the secondary texts; a key neither holds yields the code.
std::string lookupLanguageText(std::span<const LanguageText> primary,
                               std::span<const LanguageText> secondary, std::string_view code, int key);
