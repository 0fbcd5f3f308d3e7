/*
 * Finds texts by key in key-sorted tables, falling back from a primary table to a secondary one.
 */
#include "Language/LanguageTable.h"

const std::string_view* findLanguageText(std::span<const LanguageText> texts, int key) {
    const auto it = std::lower_bound(texts.begin(), texts.end(), key,
                                     [](const LanguageText& t, int k) { return t.key < k; });
    return it != texts.end() && it->key == key ? &it->text : nullptr;
}

std::string lookupLanguageText(std::span<const LanguageText> primary,
                               std::span<const LanguageText> secondary, std::string_view code, int key) {
    // A primary text equal to the code is skipped as if absent. An entry reading "CHS" in the CHS
    // table therefore falls through to the secondary table.
    if (const std::string_view* text = findLanguageText(primary, key); text && *text != code) {
        return std::string(*text);
    }
    if (const std::string_view* text = findLanguageText(secondary, key)) return std::string(*text);
    return std::string(code);
}
