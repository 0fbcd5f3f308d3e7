#pragma once

#include <span>
#include <string>

#include "Language/LanguageTable.h"

// Simplified Chinese interface texts. Stateless; a key the table does not hold yields "CHS".
class CHSLanguage {
public:
    static constexpr std::string_view kCode = "CHS";

    // Keys 1-234; any other key, or a text equal to the table's code, goes to getLan2.
    static std::string getLan(int key);
    // Keys 500-567 and 600-645; any other key yields the table's code.
    static std::string getLan2(int key);

    // The texts behind getLan and getLan2, sorted by key.
    static std::span<const LanguageText> texts();
    static std::span<const LanguageText> texts2();
};
