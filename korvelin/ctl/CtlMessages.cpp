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

// Points std::cout elsewhere for the program's run and back at its end, before the library flushes
// std::cout at exit (the discard buffer is gone by then).
class RedirectedOutput {
public:
    explicit RedirectedOutput(bool verbose)
        : original_(std::cout.rdbuf(verbose ? std::cerr.rdbuf() : &discard_)) {}
    ~RedirectedOutput() { std::cout.rdbuf(original_); }
    RedirectedOutput(const RedirectedOutput&) = delete;
    RedirectedOutput& operator=(const RedirectedOutput&) = delete;

private:
    DiscardBuffer discard_;
    std::streambuf* original_;
};

void separateOutput(bool verbose) {
    standardOutput();
    static RedirectedOutput redirected(verbose);
}

std::ostream& output() { return standardOutput(); }

void tell(std::ostream& err, int language, int textKey, std::string_view argument) {
    std::string text = languageText(textKey, language);
    if (const std::size_t at = text.find(kPlaceholder); at != std::string::npos) {
        text.replace(at, kPlaceholder.size(), argument);
    }
    tellEnglish(err, text);
}

void tellEnglish(std::ostream& err, std::string_view line) {
    err << kProgramName << ": " << line << '\n';
}

void tellAboutFile(std::ostream& err, std::string_view path, std::string_view why) {
    err << kProgramName << ": " << path << ": " << why << '\n';
}

}  // namespace ctl
