/*
 * Turns a file refusal into text the user reads. Each refusal kind maps to a fixed text key, the
 * key is looked up in the requested language, and the caller's detail replaces the placeholder.
 */
#include "Language/FileRefusalText.h"

#include "Language/LanguageText.h"

namespace {

using korvelin::FileRefusal;

constexpr std::string_view kPlaceholder = "%1";

// Text keys of the refusals.
constexpr int kTextNotStored = 800;
constexpr int kTextTooLarge = 918;
constexpr int kTextNotUtf8 = 919;
constexpr int kTextNotJson = 920;
constexpr int kTextTooDeep = 921;
constexpr int kTextWrongFormat = 922;
constexpr int kTextWrongVersion = 923;
constexpr int kTextBadField = 924;
constexpr int kTextOutOfRange = 925;
constexpr int kTextCodeMismatch = 926;
constexpr int kTextDuplicate = 927;
constexpr int kTextBadName = 928;
constexpr int kTextMacrosDoNotFit = 929;

// Key 0 means "no text". It is returned for none and, after the switch, for any value the cases do
// not list.
int textKey(FileRefusal refusal) {
    switch (refusal) {
    case FileRefusal::none: return 0;
    case FileRefusal::tooLarge: return kTextTooLarge;
    case FileRefusal::notUtf8: return kTextNotUtf8;
    case FileRefusal::notJson: return kTextNotJson;
    case FileRefusal::tooDeep: return kTextTooDeep;
    case FileRefusal::wrongFormat: return kTextWrongFormat;
    case FileRefusal::wrongVersion: return kTextWrongVersion;
    case FileRefusal::badField: return kTextBadField;
    case FileRefusal::outOfRange: return kTextOutOfRange;
    case FileRefusal::codeMismatch: return kTextCodeMismatch;
    case FileRefusal::duplicate: return kTextDuplicate;
    case FileRefusal::badName: return kTextBadName;
    case FileRefusal::macrosDoNotFit: return kTextMacrosDoNotFit;
    case FileRefusal::notStored: return kTextNotStored;
    }
    return 0;
}

}  // namespace

std::string fileRefusalText(FileRefusal refusal, std::string_view detail, int language) {
    const int key = textKey(refusal);
    // Returns early, so none never reaches a table lookup, which would yield a language code such
    // as "ENG".
    if (key == 0) {
        return {};
    }
    std::string text = languageText(key, language);
    // Only the first "%1" is replaced. A text without one drops the detail, and a key missing from
    // the table yields the bare language code with nothing substituted.
    if (const std::size_t at = text.find(kPlaceholder); at != std::string::npos) {
        text.replace(at, kPlaceholder.size(), detail);
    }
    return text;
}
