#include "ctl/CtlMessages.h"

#include <iostream>

#include "Language/LanguageText.h"

namespace ctl {

namespace {

constexpr std::string_view kPlaceholder = "%1";

// Takes every character and keeps none.
class DiscardBuffer final : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

std::ostream& standardOutput() {
    static std::ostream stream(std::cout.rdbuf());
    return stream;
}

}  // namespace

void separateOutput(bool verbose) {
    static DiscardBuffer discard;
    standardOutput();
    std::cout.rdbuf(verbose ? std::cerr.rdbuf() : &discard);
}

std::ostream& output() { return standardOutput(); }

void tell(int language, int textKey, std::string_view argument) {
    std::string text = languageText(textKey, language);
    if (const std::size_t at = text.find(kPlaceholder); at != std::string::npos) {
        text.replace(at, kPlaceholder.size(), argument);
    }
    tellEnglish(text);
}

void tellEnglish(std::string_view line) { std::cerr << kProgramName << ": " << line << '\n'; }

}  // namespace ctl
