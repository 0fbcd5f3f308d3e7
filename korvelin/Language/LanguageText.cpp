/*
 * Holds the process-wide interface language and sends each text lookup to the Traditional,
 * Simplified or English table by language code.
 */
#include "Language/LanguageText.h"

#include <atomic>

#include "Language/CHSLanguage.h"
#include "Language/CHTLanguage.h"
#include "Language/ENGLanguage.h"

namespace {

// Relaxed ordering makes reads and writes tear-free across threads but orders no other memory.
std::atomic<int> g_curLanguage{kLanguageSimplifiedChinese};

}  // namespace

int curLanguage() { return g_curLanguage.load(std::memory_order_relaxed); }

void setCurLanguage(int language) { g_curLanguage.store(language, std::memory_order_relaxed); }

std::string languageText(int key, int language) {
    switch (language) {
    case kLanguageTraditionalChinese: return CHTLanguage::getLan(key);
    case kLanguageSimplifiedChinese: return CHSLanguage::getLan(key);
    default: return ENGLanguage::getLan(key);
    }
}

std::string languageText(int key) { return languageText(key, curLanguage()); }
