#pragma once

#include <span>
#include <string>

#include "Language/LanguageTable.h"

// English interface texts. Stateless; a key the table does not hold yields "ENG".
class ENGLanguage {
public:
    static constexpr std::string_view kCode = "ENG";

    // Keys 1-234; any other key, or a text equal to the table's code, goes to getLan2.
    static std::string getLan(int key);
    // Keys 500-567 and 600-645; any other key yields the table's code.
    static std::string getLan2(int key);

    // The texts behind getLan and getLan2, sorted by key.
    static std::span<const LanguageText> texts();
    static std::span<const LanguageText> texts2();
};
