#pragma once
// What korvelinctl tells the user on standard error: in the interface language where the text
// tables have the text, in English otherwise.
#include <ostream>
#include <string>
#include <string_view>

namespace ctl {

// Text keys of the interface text tables.
inline constexpr int kTextNotConnected = 890;
inline constexpr int kTextStoreNotOpened = 891;
inline constexpr int kTextNoProfile = 893;
inline constexpr int kTextNoScheme = 894;
inline constexpr int kTextNoKey = 895;
inline constexpr int kTextNoFunction = 896;
inline constexpr int kTextNoEffect = 897;
inline constexpr int kTextNotTaken = 898;
inline constexpr int kTextNotStored = 800;
inline constexpr int kTextWindowNoAnswer = 900;
inline constexpr int kTextWindowBusy = 901;
inline constexpr int kTextAnotherCtlBusy = 1042;

// Writes "<program>: <text>" to `err` with `argument` in place of "%1".
void tell(std::ostream& err, int language, int textKey, std::string_view argument = {});
// Writes "<program>: <line>" to `err` (English: texts the tables do not have).
void tellEnglish(std::ostream& err, std::string_view line);
// Writes "<program>: <path>: <why>" to `err`, `why` already in the user's language (a file's
// problem).
void tellAboutFile(std::ostream& err, std::string_view path, std::string_view why);

inline constexpr std::string_view kProgramName = "korvelinctl";

// Where the commands write what they read (standard output). The libraries' diagnostics, which
// they write to std::cout, go to standard error with `verbose` and nowhere otherwise, so that the
// output stays what scripts read. Call once, before anything is written.
void separateOutput(bool verbose);
std::ostream& output();

}  // namespace ctl
