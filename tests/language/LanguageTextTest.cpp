/*
 * Tests text lookup by number and language and the refusal messages built from it, plus the choice
 * of language from locale names and environment variables. languageText() reads each language's
 * two tables, and where neither has the number it returns the language's code text ("ENG", "CHS"
 * or "CHT"). Other languages fall back to English. Some tests change the global current language
 * or the process environment, and they put both back before returning.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "Language/CHSLanguage.h"
#include "Language/CHTLanguage.h"
#include "Language/DesktopLanguage.h"
#include "Language/ENGLanguage.h"
#include "Language/FileRefusalText.h"
#include "Language/LanguageText.h"

namespace {

// A text number no table has.
constexpr int kMissingKey = 99999;

// Switches the global language, then restores Simplified Chinese for any later test that relies on
// the start value.
TEST(LanguageText, CurrentLanguageStartsSimplifiedAndSelectsTheTable) {
    EXPECT_EQ(curLanguage(), kLanguageSimplifiedChinese);
    EXPECT_EQ(languageText(2), "是");
    setCurLanguage(kLanguageEnglish);
    EXPECT_EQ(languageText(2), "YES");
    setCurLanguage(kLanguageTraditionalChinese);
    EXPECT_EQ(languageText(kMissingKey), "CHT");
    setCurLanguage(kLanguageSimplifiedChinese);
}

// By the rows, 1033 reads English, 2052 Simplified and 1028 Traditional, while 1041 and 0 fall
// back to English. Number 1 maps to an empty text, unlike a missing number, which gives the code
// text.
TEST(LanguageText, LookupAndFallbacks) {
    struct Case {
        int language;
        int key;
        std::string text;
    };
    const Case cases[] = {
        {1033, kMissingKey, "ENG"},
        {2052, kMissingKey, "CHS"},
        {1028, kMissingKey, "CHT"},
        {1041, kMissingKey, "ENG"},
        {0, kMissingKey, "ENG"},
        {1033, 2, "YES"},
        {1033, 3, "NO"},
        {2052, 2, "是"},
        {2052, 3, "否"},
        {1028, 2, "是"},
        {1033, 4, "OK"},
        {2052, 4, "确定"},
        {1028, 4, "確定"},
        {1041, 2, "YES"},
        {1033, 1, ""},
        {1033, 235, "ENG"},  // between the two ranges
        {2052, 604, "CHS"},  // a gap inside the second range
        {1033, 500, "Static"},
        {1033, 519, "Close Backlight"},
        {1033, 181, "Macro Record"},
        {1033, 30, "Korvelin"},
        {2052, 30, "Korvelin"},
        {1028, 30, "Korvelin"},
        {1033, 621, "Restoring the factory settings will erase all keyboard data. Continue?"},
        {1033, 770, "On"},
        {2052, 770, "开启"},
        {1028, 770, "開啟"},
        {1033, 771, "[KEY DOWN]"},
        {1033, 773, "[Delay:ms]"},
        {2052, 771, "[按键按下]"},
        {1028, 772, "[按鍵彈起]"},
        {2052, 603, "语言"},
        {1028, 603, "語言"},
        {2052, 605, "游戏模式"},
        {2052, 606, "锁Command"},
        {2052, 607, "禁用"},
        {2052, 610, "重置当前配置"},
        {1028, 610, "重置當前配置"},
        {2052, 611, "恢复出厂设置"},
        {1028, 611, "恢復出廠設置"},
        {2052, 620, "重置当前配置删除键盘当前数据，是否继续?"},
        {1028, 620, "重置當前配置刪除鍵盤當前數據，是否繼續?"},
        {2052, 621, "恢复出厂设置会删除所有数据，是否继续?"},
        {1028, 621, "恢復出廠設置會刪除所有數據，是否繼續?"},
        {1033, 640, "Restore Factory Settings failed"},
        {2052, 640, "恢复出厂设置失败"},
        {1028, 640, "恢復出廠設置失敗"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(languageText(c.key, c.language), c.text) << c.language << " " << c.key;
    }
    // The English second table has no number 2, so it answers with the code text.
    EXPECT_EQ(ENGLanguage::getLan2(2), "ENG");  // the second table holds no low keys
    EXPECT_EQ(CHTLanguage::getLan2(621), CHTLanguage::getLan(621));
}

// A primary entry whose text equals the code text counts as missing, so key 5 comes from the
// second table. Key 6 is taken from the first, and with no second table the code text stays.
TEST(LanguageText, TextEqualToTheCodeFallsThroughToTheSecondTable) {
    const LanguageText primary[] = {{5, "ENG"}, {6, "six"}};
    const LanguageText secondary[] = {{5, "five"}, {6, "other"}};
    EXPECT_EQ(lookupLanguageText(primary, secondary, "ENG", 5), "five");
    EXPECT_EQ(lookupLanguageText(primary, secondary, "ENG", 6), "six");
    EXPECT_EQ(lookupLanguageText(primary, {}, "ENG", 5), "ENG");
}

// Joins the keys of both tables in order, so the comparisons below also check order and
// duplicates.
std::vector<int> keysOf(std::span<const LanguageText> a, std::span<const LanguageText> b) {
    std::vector<int> keys;
    for (const auto& t : a) keys.push_back(t.key);
    for (const auto& t : b) keys.push_back(t.key);
    return keys;
}

// Both Chinese languages have the same numbers in the same order as English. No lookup ends at a
// code text, and a text is empty in Chinese exactly where it is empty in English.
TEST(LanguageText, ChineseTablesTranslateEveryEnglishKey) {
    const std::vector<int> english = keysOf(ENGLanguage::texts(), ENGLanguage::texts2());
    EXPECT_EQ(keysOf(CHSLanguage::texts(), CHSLanguage::texts2()), english);
    EXPECT_EQ(keysOf(CHTLanguage::texts(), CHTLanguage::texts2()), english);
    const std::set<std::string> codes{"ENG", "CHS", "CHT"};
    for (int key : english) {
        const std::string en = languageText(key, kLanguageEnglish);
        const std::string chs = languageText(key, kLanguageSimplifiedChinese);
        const std::string cht = languageText(key, kLanguageTraditionalChinese);
        EXPECT_FALSE(codes.count(en)) << key;
        EXPECT_FALSE(codes.count(chs)) << key;
        EXPECT_FALSE(codes.count(cht)) << key;
        EXPECT_EQ(chs.empty(), en.empty()) << key;
        EXPECT_EQ(cht.empty(), en.empty()) << key;
    }
    EXPECT_TRUE(languageText(1, kLanguageEnglish).empty());
}

TEST(LanguageText, NoEnglishTextSpeaksOfTheMouseOrIsMisspelt) {
    // The keyboard's software has no mouse to reset; mouse *functions* of keys are fine.
    for (const LanguageText& entry : ENGLanguage::texts2()) {
        const std::string text(entry.text);
        EXPECT_EQ(text.find("the mouse"), std::string::npos) << entry.key << ": " << text;
    }
    EXPECT_EQ(languageText(181, kLanguageEnglish).find("Recod"), std::string::npos);
}

// Every reason a file is refused for reads in each language, with the place in the file where
// the kind has one.
TEST(FileRefusalText, EveryKindIsToldInEachLanguageWithItsPlace) {
    using korvelin::FileRefusal;
    // Each kind is paired with whether its text must contain the detail string.
    struct Case {
        FileRefusal kind;
        bool showsDetail;
    };
    const Case cases[] = {
        {FileRefusal::tooLarge, false},    {FileRefusal::notUtf8, false},
        {FileRefusal::notJson, false},     {FileRefusal::tooDeep, false},
        {FileRefusal::wrongFormat, true},  {FileRefusal::wrongVersion, true},
        {FileRefusal::badField, true},     {FileRefusal::outOfRange, true},
        {FileRefusal::codeMismatch, true}, {FileRefusal::duplicate, true},
        {FileRefusal::badName, true},      {FileRefusal::macrosDoNotFit, true},
        {FileRefusal::notStored, false},
    };
    const std::string detail = "schemes[0].keys[1].red = 256 (0-255)";
    // In each language, every text is longer than four bytes and has no %1 left in it. The detail
    // appears only for kinds that show a place, and all 13 texts differ.
    for (const int language :
         {kLanguageEnglish, kLanguageSimplifiedChinese, kLanguageTraditionalChinese}) {
        std::set<std::string> texts;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(language) + " " + std::to_string(static_cast<int>(c.kind)));
            const std::string text = fileRefusalText(c.kind, detail, language);
            EXPECT_GT(text.size(), 4u) << text;
            EXPECT_EQ(text.find("%1"), std::string::npos) << text;
            EXPECT_EQ(text.find(detail) != std::string::npos, c.showsDetail) << text;
            texts.insert(text);
        }
        EXPECT_EQ(texts.size(), std::size(cases));
    }
    // The none kind gives an empty text even when a detail is passed.
    EXPECT_EQ(fileRefusalText(FileRefusal::none, detail, kLanguageEnglish), "");
    EXPECT_EQ(fileRefusalText(FileRefusal::wrongVersion, "7", kLanguageEnglish),
              "Format version 7 is not supported; this program reads version 1.");
}

// Matching ignores case and accepts "-" or "_". Taiwan, Hong Kong, Macau and Hant go to
// Traditional, while other zh forms go to Simplified. Anything else, including the empty name, C,
// POSIX and "zhx", gives English.
TEST(DesktopLanguage, LocaleNamesMapToTheInterfaceLanguage) {
    const struct {
        const char* locale;
        int language;
    } cases[] = {
        {"zh_CN.UTF-8", kLanguageSimplifiedChinese},
        {"zh_CN", kLanguageSimplifiedChinese},
        {"zh_SG.GB18030", kLanguageSimplifiedChinese},
        {"zh", kLanguageSimplifiedChinese},
        {"zh-Hans-CN", kLanguageSimplifiedChinese},
        {"zh_TW.UTF-8", kLanguageTraditionalChinese},
        {"zh_HK.Big5-HKSCS", kLanguageTraditionalChinese},
        {"zh_MO", kLanguageTraditionalChinese},
        {"zh-Hant", kLanguageTraditionalChinese},
        {"ZH_tw", kLanguageTraditionalChinese},
        {"en_US.UTF-8", kLanguageEnglish},
        {"de_DE@euro", kLanguageEnglish},
        {"ja_JP.UTF-8", kLanguageEnglish},
        {"C", kLanguageEnglish},
        {"POSIX", kLanguageEnglish},
        {"", kLanguageEnglish},
        {"zhx_CN", kLanguageEnglish},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(languageForLocaleName(c.locale), c.language) << c.locale;
    }
}

// Precedence is LC_ALL, then LC_MESSAGES, then LANG, and a variable that is set but empty is
// skipped.
TEST(DesktopLanguage, TheFirstSetMessageLocaleVariableDecides) {
    const char* const names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // The three variables are saved and cleared first, then restored or unset again at the end, so
    // the process environment is left as it was found.
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i) {
        if (const char* value = std::getenv(names[i])) {
            saved[i] = value;
        }
        unsetenv(names[i]);
    }
    // With none of the three set, the result is English.
    EXPECT_EQ(desktopLanguage(), kLanguageEnglish);
    setenv("LANG", "zh_TW.UTF-8", 1);
    EXPECT_EQ(desktopLanguage(), kLanguageTraditionalChinese);
    setenv("LC_MESSAGES", "zh_CN.UTF-8", 1);
    EXPECT_EQ(desktopLanguage(), kLanguageSimplifiedChinese);
    setenv("LC_ALL", "", 1);  // set but empty: not the one that decides
    EXPECT_EQ(desktopLanguage(), kLanguageSimplifiedChinese);
    setenv("LC_ALL", "en_GB.UTF-8", 1);
    EXPECT_EQ(desktopLanguage(), kLanguageEnglish);
    for (int i = 0; i < 3; ++i) {
        if (saved[i]) {
            setenv(names[i], saved[i]->c_str(), 1);
        } else {
            unsetenv(names[i]);
        }
    }
}

}  // namespace
