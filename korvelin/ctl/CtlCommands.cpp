// The sub-commands of korvelinctl: each checks its command line, opens what it needs and makes
// its change through the editing core's models, one call, as the window makes it when clicked.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <variant>

#include <nlohmann/json.hpp>

#include "Core/KeyboardCore.h"
#include "Core/ProfileFile.h"
#include "Core/SchemeFile.h"
#include "Core/StoreFile.h"
#include "Language/DesktopLanguage.h"
#include "Language/FileRefusalText.h"
#include "Language/LanguageText.h"
#include "ctl/CtlCommandLine.h"
#include "ctl/CtlMessages.h"
#include "ctl/CtlNames.h"

namespace ctl {

namespace {

using korvelin::EditResult;

// The only words an on/off operand or option accepts; onOff() compares exactly, so "On" or "ON" is
// a bad value.
constexpr std::string_view kOn = "on";
constexpr std::string_view kOff = "off";
// The values --layer takes; layer() treats a missing option as the top layer.
constexpr std::string_view kLayerFn = "fn";
constexpr std::string_view kLayerTop = "top";
// The base for from_chars when reading a colour; the six digits give two for each of red, green
// and blue.
constexpr int kHexBase = 16;
constexpr int kColourDigits = 6;
// Separates the columns of every list line: id, name and, on the current entry, the mark below.
constexpr char kListSeparator = '\t';
// Third column, written only on the line of the current profile or last chosen scheme.
constexpr std::string_view kCurrentMark = "current";
// What a scheme export without --name stands for in a message.
constexpr std::string_view kAllSchemes = "*";
// Texts of files that cannot be read or written, and of names an import skipped.
constexpr int kTextFileNotRead = 875;
constexpr int kTextFileNotWritten = 876;
constexpr int kTextNamesSkipped = 878;

// ---- Reading values ----

std::optional<std::int64_t> positiveNumber(std::string_view text) {
    std::int64_t value = 0;
    // Empty text and any text starting with '0' are refused, so "0" and "07" both fail; otherwise
    // from_chars must consume every character, so "12a" and values too large for int64 fail too.
    if (text.empty() || text.front() == '0') return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Reads a brightness or speed level: the whole text as an int from 0 to LightingModel::kLevelMax.
// Empty text, trailing characters and values outside that range give nullopt.
std::optional<int> level(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > korvelin::LightingModel::kLevelMax) {
        return std::nullopt;
    }
    return value;
}

std::optional<bool> onOff(std::string_view text) {
    if (text == kOn) return true;
    if (text == kOff) return false;
    return std::nullopt;
}

// "RRGGBB", hexadecimal, with or without a leading '#'.
std::optional<korvelin::RgbColour> colour(std::string_view text) {
    // The '#' is optional, so "#ff8000" and "ff8000" give the same colour.
    if (text.starts_with('#')) text.remove_prefix(1);
    if (text.size() != kColourDigits || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        })) {
        return std::nullopt;
    }
    int components[3] = {};
    // Each pair of digits is one component. For "ff8000", "ff" gives red 255, "80" gives green 128
    // and "00" gives blue 0.
    for (int i = 0; i < 3; ++i) {
        const char* first = text.data() + 2 * i;
        const auto [end, error] = std::from_chars(first, first + 2, components[i], kHexBase);
        if (error != std::errc() || end != first + 2) return std::nullopt;
    }
    return korvelin::RgbColour{components[0], components[1], components[2]};
}

// Maps the --direction words to LightingModel's direction constants; matching is exact and
// case-sensitive.
std::optional<int> direction(std::string_view text) {
    using korvelin::LightingModel;
    if (text == "up") return LightingModel::kDirectionUp;
    if (text == "down") return LightingModel::kDirectionDown;
    if (text == "left") return LightingModel::kDirectionLeft;
    if (text == "right") return LightingModel::kDirectionRight;
    return std::nullopt;
}

// Absent or "top" gives the top layer and "fn" the Fn layer; any other value gives nullopt. This
// can only fail when --layer was given, so callers may dereference the option's value on failure.
std::optional<korvelin::KeyLayer> layer(const Invocation& invocation) {
    const std::optional<std::string> value = invocation.value(kOptionLayer);
    if (!value || *value == kLayerTop) return korvelin::KeyLayer::top;
    if (*value == kLayerFn) return korvelin::KeyLayer::fn;
    return std::nullopt;
}

// Reports an unacceptable operand or option value in English and returns the usage exit status, so
// a caller can return it directly; `wanted` says what was expected.
int badValue(Reach& reach, std::string_view option, std::string_view value, std::string_view wanted) {
    tellEnglish(reach.err(), "bad value '" + std::string(value) + "' for " + std::string(option) + ": " +
                                 std::string(wanted));
    return kExitUsage;
}

// ---- Results ----

// Says what went wrong; a change made waits for its downloads (execute()).
int changed(Reach& reach, EditResult result) {
    // Maps an edit result to an exit status: invalid becomes kExitNotFound and notStored becomes
    // kExitUnreachable. Only done sets changeMade, which makes execute() wait for the change to
    // reach the keyboard before finishing.
    switch (result) {
    case EditResult::invalid:
        tellEnglish(reach.err(),
                    "the change was refused: it names something that is not there or a value out "
                    "of range");
        return kExitNotFound;
    case EditResult::notStored:
        tell(reach.err(), reach.language(), kTextNotStored);
        return kExitUnreachable;
    case EditResult::done: break;
    }
    reach.changeMade = true;
    return kExitDone;
}

// Copies the listed profile whose id is the core's current profile; nullopt when no listed profile
// has that id.
std::optional<korvelin::Profile> currentProfile(Reach& reach) {
    const std::vector<korvelin::Profile> profiles = reach.core().profiles().list();
    const auto it = std::find_if(profiles.begin(), profiles.end(), [&](const korvelin::Profile& p) {
        return p.id == reach.core().currentProfile();
    });
    return it == profiles.end() ? std::nullopt : std::optional(*it);
}

// Tries an exact match over the whole list first and only then compares folded names. With schemes
// "Blue" and "blue", the name "blue" picks the exact one rather than whichever folds first.
std::optional<korvelin::Scheme> schemeNamed(Reach& reach, std::string_view name) {
    const std::vector<korvelin::Scheme> schemes = reach.core().schemes().list();
    auto it = std::find_if(schemes.begin(), schemes.end(),
                           [&](const korvelin::Scheme& scheme) { return scheme.name == name; });
    if (it == schemes.end()) {
        it = std::find_if(schemes.begin(), schemes.end(), [&](const korvelin::Scheme& scheme) {
            return foldName(scheme.name) == foldName(name);
        });
    }
    return it == schemes.end() ? std::nullopt : std::optional(*it);
}

// ---- The sub-commands ----

int runStatus(Reach& reach, const Invocation& invocation) {
    // Only the store is needed, so status also runs with no keyboard; keyboardPresent() is
    // reported either way.
    if (const int status = reach.open(Needs::store)) return status;
    korvelin::KeyboardCore& core = reach.core();
    const std::optional<korvelin::Profile> profile = currentProfile(reach);
    const std::int64_t effect = core.lighting().selectedEffect();
    const std::string effectText = effectName(effect, kLanguageEnglish);
    // lastChosen() is an id. The loop keeps the listed scheme with that id, or none when no scheme
    // has it, and then the lighting is reported as the effect.
    const std::int64_t scheme = core.schemes().lastChosen();
    std::optional<korvelin::Scheme> chosenScheme;
    for (const korvelin::Scheme& s : core.schemes().list()) {
        if (s.id == scheme) chosenScheme = s;
    }
    // With --json the whole report is one object, with null for a missing profile or scheme.
    // Invalid UTF-8 in names is replaced rather than making dump() throw.
    if (invocation.has(kOptionJson)) {
        nlohmann::json out;
        out["keyboard"] = reach.keyboardPresent();
        out["profile"] = profile ? nlohmann::json{{"id", profile->id}, {"name", profile->name}}
                                 : nlohmann::json(nullptr);
        out["effect"] = {{"mode", effect}, {"name", effectText}};
        out["lighting"] = chosenScheme ? "scheme" : "effect";
        out["scheme"] = chosenScheme
                            ? nlohmann::json{{"id", chosenScheme->id}, {"name", chosenScheme->name}}
                            : nlohmann::json(nullptr);
        reach.out() << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return kExitDone;
    }
    // Plain output leaves out the profile line when there is no current profile, where the JSON
    // form writes null.
    reach.out() << "Keyboard: " << (reach.keyboardPresent() ? "connected" : "not connected") << '\n';
    if (profile) reach.out() << "Profile: " << profile->id << kListSeparator << profile->name << '\n';
    reach.out() << "Effect: " << effectText << '\n';
    reach.out() << "Lighting: "
                << (chosenScheme ? "scheme " + chosenScheme->name : std::string("effect")) << '\n';
    return kExitDone;
}

int runProfileList(Reach& reach, const Invocation&) {
    // Listing needs only the store, not the keyboard.
    if (const int status = reach.open(Needs::store)) return status;
    for (const korvelin::Profile& profile : reach.core().profiles().list()) {
        reach.out() << profile.id << kListSeparator << profile.name;
        if (profile.id == reach.core().currentProfile()) reach.out() << kListSeparator << kCurrentMark;
        reach.out() << '\n';
    }
    return kExitDone;
}

int runProfileSelect(Reach& reach, const Invocation& invocation) {
    const std::string& operand = invocation.operands.at(0);
    // The number is checked before the keyboard is opened, so a malformed operand is a usage error
    // even when no keyboard is there.
    const std::optional<std::int64_t> number = positiveNumber(operand);
    if (!number) return badValue(reach, "NUMBER", operand, "a profile number");
    if (const int status = reach.open(Needs::keyboard)) return status;
    korvelin::KeyboardCore& core = reach.core();
    const std::vector<korvelin::Profile> profiles = core.profiles().list();
    // A well-formed number must also name an existing profile; otherwise nothing is sent to the
    // keyboard.
    if (std::none_of(profiles.begin(), profiles.end(),
                     [&](const korvelin::Profile& p) { return p.id == *number; })) {
        tell(reach.err(), reach.language(), kTextNoProfile, operand);
        return kExitNotFound;
    }
    // What the window sends when a profile is chosen in its list: the key table of the layer the
    // key page opens on, then the profile's lighting as stored.
    core.selectProfile(*number);
    core.keys().download(*number, korvelin::KeyLayer::top);
    core.forgetLastLighting();
    // Reselects the effect that is already selected, as the program rather than the user, to send
    // the stored lighting. If the model refuses it as invalid, the lighting is sent directly
    // instead.
    const EditResult shown =
        core.lighting().selectEffect(core.lighting().selectedEffect(), korvelin::ChosenBy::program);
    if (shown == EditResult::invalid) core.lighting().send(korvelin::ChosenBy::program);
    core.sendActiveLighting();
    // Only notStored counts as failure here; an invalid reselection was already covered by send(),
    // so the command reports done.
    return changed(reach, shown == EditResult::notStored ? shown : EditResult::done);
}

// ---- Korvelin files ----

// The text of the file at `path`, at most one byte more than a Korvelin file may hold (enough to
// refuse a larger one); none, after saying so, when it cannot be read. Runs before the store is
// opened, whose language is then only peeked at.
std::optional<std::string> readKorvelinFile(Reach& reach, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The buffer is one byte longer than the largest allowed file. Only a file that is too large
    // fills it completely, and the importer can then refuse that file by its size.
    std::string text(korvelin::korvelinfile::kMaxFileBytes + 1, '\0');
    if (in) {
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
    }
    // A short read sets failbit together with eofbit, which is the normal end of a smaller file. A
    // failure without eof, a bad stream, or a file that never opened (no eof set) counts as
    // unreadable. The store is not open yet, so the message's language is peeked from the store
    // file.
    if (!in && (!in.eof() || in.bad())) {
        tellAboutFile(reach.err(), path,
                      languageText(kTextFileNotRead, languageBeforeStore(korvelin::KeyboardCore::peekLanguage(
                                                         korvelin::kKeyboardStoreFile))));
        return std::nullopt;
    }
    // gcount() is the number of bytes actually read. The text shrinks to the file's size, or stays
    // at kMaxFileBytes + 1 for a larger file.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// Writes `text` to `path`; false, after saying so, when it cannot.
bool writeKorvelinFile(Reach& reach, const std::string& path, const std::string& text) {
    // trunc replaces an existing file, and binary keeps the text byte for byte.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the stream, so the check below also catches errors in the final write, not
    // only errors in opening.
    out.close();
    if (!out) {
        tellAboutFile(reach.err(), path, languageText(kTextFileNotWritten, reach.language()));
        return false;
    }
    return true;
}

// Says which names of the file at `path` an import skipped, if any.
void tellSkipped(Reach& reach, const std::string& path, const std::vector<std::string>& skipped) {
    // Nothing is printed when the import skipped no names.
    if (skipped.empty()) return;
    std::string names;
    for (const std::string& name : skipped) {
        // Joins the names with ", " and puts nothing before the first, so {"a", "b"} becomes "a,
        // b".
        names += (names.empty() ? "" : ", ") + name;
    }
    tellAboutFile(reach.err(), path, languageText(kTextNamesSkipped, reach.language()) + " " + names);
}

int runProfileExport(Reach& reach, const Invocation& invocation) {
    const std::string& operand = invocation.operands.at(0);
    const std::optional<std::int64_t> number = positiveNumber(operand);
    if (!number) return badValue(reach, "NUMBER", operand, "a profile number");
    if (const int status = reach.open(Needs::store)) return status;
    // exportProfile gives nullopt when no profile has the number; --schemes adds the user lighting
    // schemes. The file is written only after the export succeeded, so a wrong number leaves an
    // existing file untouched.
    korvelin::ProfileFile file(reach.core());
    const std::optional<std::string> text = file.exportProfile(*number, invocation.has(kOptionSchemes));
    if (!text) {
        tell(reach.err(), reach.language(), kTextNoProfile, operand);
        return kExitNotFound;
    }
    return writeKorvelinFile(reach, invocation.operands.at(1), *text) ? kExitDone : kExitUnreachable;
}

int runProfileImport(Reach& reach, const Invocation& invocation) {
    const std::string& path = invocation.operands.at(0);
    // The file is read before the store is opened, so an unreadable path fails without opening the
    // store.
    const std::optional<std::string> text = readKorvelinFile(reach, path);
    if (!text) return kExitUnreachable;
    if (const int status = reach.open(Needs::store)) return status;
    korvelin::ProfileFile file(reach.core());
    const korvelin::ProfileImportResult imported = file.importProfile(*text);
    // Skipped names are reported even when the import as a whole then fails.
    tellSkipped(reach, path, imported.skipped);
    if (imported.result != EditResult::done) {
        // fileRefusalText turns the refusal and its detail into a message in the store's language.
        tellAboutFile(reach.err(), path, fileRefusalText(imported.refusal, imported.detail, reach.language()));
        return kExitUnreachable;
    }
    // Set only after success, so execute() waits for the keyboard only when a profile was actually
    // added.
    reach.changeMade = true;
    // Prints the new profile's number and name, found in the list by the id the import returned.
    for (const korvelin::Profile& profile : reach.core().profiles().list()) {
        if (profile.id == imported.profile) {
            reach.out() << profile.id << kListSeparator << profile.name << '\n';
        }
    }
    return kExitDone;
}

int runLightEffect(Reach& reach, const Invocation& invocation) {
    std::optional<korvelin::RgbColour> newColour;
    std::optional<int> brightness, speed, newDirection;
    std::optional<bool> random;
    // Every option is parsed before the keyboard is opened, and the first bad one ends the command
    // with a usage error. Each optional stays empty when its option is absent.
    if (const auto text = invocation.value(kOptionColour); text && !(newColour = colour(*text))) {
        return badValue(reach, "--colour", *text, "RRGGBB in hexadecimal");
    }
    if (const auto text = invocation.value(kOptionBrightness); text && !(brightness = level(*text))) {
        return badValue(reach, "--brightness", *text, "0-15");
    }
    if (const auto text = invocation.value(kOptionSpeed); text && !(speed = level(*text))) {
        return badValue(reach, "--speed", *text, "0-15");
    }
    if (const auto text = invocation.value(kOptionDirection);
        text && !(newDirection = direction(*text))) {
        return badValue(reach, "--direction", *text, "up, down, left or right");
    }
    if (const auto text = invocation.value(kOptionRandom); text && !(random = onOff(*text))) {
        return badValue(reach, "--random", *text, "on or off");
    }
    if (const int status = reach.open(Needs::keyboard)) return status;
    korvelin::LightingModel& lighting = reach.core().lighting();
    const std::string& name = invocation.operands.at(0);
    // The effect name is looked up in the store's language, which is known only after opening.
    const std::optional<std::int64_t> effect = effectByName(name, reach.language());
    if (!effect) {
        tell(reach.err(), reach.language(), kTextNoEffect, name);
        return kExitNotFound;
    }
    // True when any option asks to change the effect's settings.
    const bool parameters = newColour || brightness || speed || newDirection || random;
    // The effect is selected as the user when it is not already selected, or when no option was
    // given, and then selecting is the whole command. If options are given for the effect already
    // selected, selection is skipped: "light effect NAME --speed 3" on the running effect goes
    // straight to change().
    if (lighting.selectedEffect() != *effect || !parameters) {
        const EditResult selected = lighting.selectEffect(*effect, korvelin::ChosenBy::user);
        if (selected != EditResult::done || !parameters) return changed(reach, selected);
    }
    // The effect's current settings are the starting point, so every option not given keeps its
    // stored value.
    std::optional<korvelin::LightingSettings> next = lighting.settings(*effect);
    if (!next) return changed(reach, EditResult::invalid);
    // A colour option sets all three components at once.
    if (newColour) {
        next->red = newColour->red;
        next->green = newColour->green;
        next->blue = newColour->blue;
    }
    if (brightness) next->brightness = *brightness;
    if (speed) next->speed = *speed;
    if (newDirection) next->direction = *newDirection;
    if (random) next->randomColour = *random;
    // One change() call carries every option given, and its result becomes the exit status.
    return changed(reach, lighting.change(*effect, *next));
}

int runSchemeList(Reach& reach, const Invocation&) {
    // Lists each scheme's id and name and marks the last chosen one as current.
    if (const int status = reach.open(Needs::store)) return status;
    korvelin::SchemeModel& schemes = reach.core().schemes();
    const std::int64_t chosen = schemes.lastChosen();
    for (const korvelin::Scheme& scheme : schemes.list()) {
        reach.out() << scheme.id << kListSeparator << scheme.name;
        if (scheme.id == chosen) reach.out() << kListSeparator << kCurrentMark;
        reach.out() << '\n';
    }
    return kExitDone;
}

int runSchemeApply(Reach& reach, const Invocation& invocation) {
    // The keyboard is needed because selecting a scheme lights it. The name is then matched
    // exactly first, or else by folded name.
    if (const int status = reach.open(Needs::keyboard)) return status;
    const std::string& name = invocation.operands.at(0);
    const std::optional<korvelin::Scheme> scheme = schemeNamed(reach, name);
    if (!scheme) {
        tell(reach.err(), reach.language(), kTextNoScheme, name);
        return kExitNotFound;
    }
    return changed(reach, reach.core().schemes().select(scheme->id, korvelin::ChosenBy::user));
}

int runSchemeExport(Reach& reach, const Invocation& invocation) {
    if (const int status = reach.open(Needs::store)) return status;
    std::vector<std::int64_t> ids;
    // With --name only that scheme is exported, matched as in scheme apply; without it every
    // listed scheme, in list order.
    if (const std::optional<std::string> name = invocation.value(kOptionName)) {
        const std::optional<korvelin::Scheme> scheme = schemeNamed(reach, *name);
        if (!scheme) {
            tell(reach.err(), reach.language(), kTextNoScheme, *name);
            return kExitNotFound;
        }
        ids.push_back(scheme->id);
    } else {
        for (const korvelin::Scheme& scheme : reach.core().schemes().list()) {
            ids.push_back(scheme.id);
        }
    }
    const std::optional<std::string> text = korvelin::SchemeFile(reach.core()).exportSchemes(ids);
    // When exportSchemes gives nothing, the message names kAllSchemes rather than a single scheme.
    if (!text) {
        tell(reach.err(), reach.language(), kTextNoScheme, kAllSchemes);
        return kExitNotFound;
    }
    return writeKorvelinFile(reach, invocation.operands.at(0), *text) ? kExitDone : kExitUnreachable;
}

int runSchemeImport(Reach& reach, const Invocation& invocation) {
    const std::string& path = invocation.operands.at(0);
    // As with profiles, the file is read before the store is opened.
    const std::optional<std::string> text = readKorvelinFile(reach, path);
    if (!text) return kExitUnreachable;
    if (const int status = reach.open(Needs::store)) return status;
    const korvelin::SchemeImportResult imported = korvelin::SchemeFile(reach.core()).importSchemes(*text);
    tellSkipped(reach, path, imported.skipped);
    if (imported.result != EditResult::done) {
        tellAboutFile(reach.err(), path, fileRefusalText(imported.refusal, imported.detail, reach.language()));
        return kExitUnreachable;
    }
    // Set only after success, so execute() waits for the keyboard only when schemes were added.
    reach.changeMade = true;
    const std::vector<korvelin::Scheme> schemes = reach.core().schemes().list();
    // Prints the imported schemes in the order the import reports their ids, each looked up in the
    // list read after the import.
    for (const std::int64_t id : imported.schemes) {
        for (const korvelin::Scheme& scheme : schemes) {
            if (scheme.id == id) reach.out() << scheme.id << kListSeparator << scheme.name << '\n';
        }
    }
    return kExitDone;
}

// The key named by the first operand, or the exit status after saying it is not there.
std::variant<std::int64_t, int> namedKey(Reach& reach, const Invocation& invocation) {
    // The result holds either the key code or the exit status already reported, so callers test
    // for int with get_if before using the key.
    const std::string& name = invocation.operands.at(0);
    if (const std::optional<std::int64_t> key = keyByName(name)) return *key;
    tell(reach.err(), reach.language(), kTextNoKey, name);
    return kExitNotFound;
}

int runKeySet(Reach& reach, const Invocation& invocation) {
    // The layer is checked before the keyboard is opened, so a bad --layer is a usage error even
    // when no keyboard is there.
    const std::optional<korvelin::KeyLayer> keyLayer = layer(invocation);
    if (!keyLayer) return badValue(reach, "--layer", *invocation.value(kOptionLayer), "fn or top");
    if (const int status = reach.open(Needs::keyboard)) return status;
    const auto key = namedKey(reach, invocation);
    if (const int* status = std::get_if<int>(&key)) return *status;
    const std::string& functionName = invocation.operands.at(1);
    // The function name may name a macro, so the current macro names go to the lookup along with
    // the language.
    std::optional<korvelin::KeyAssignment> assignment =
        functionByName(functionName, reach.core().keys().macroNames(), reach.language());
    if (!assignment) {
        tell(reach.err(), reach.language(), kTextNoFunction, functionName);
        return kExitNotFound;
    }
    // functionByName supplies what the key does. The key code and layer are filled in here, and
    // the assignment goes to the current profile.
    assignment->keyCode = std::get<std::int64_t>(key);
    assignment->layer = *keyLayer;
    return changed(reach, reach.core().keys().assign(reach.core().currentProfile(), *assignment));
}

int runKeyReset(Reach& reach, const Invocation& invocation) {
    const std::optional<korvelin::KeyLayer> keyLayer = layer(invocation);
    if (!keyLayer) return badValue(reach, "--layer", *invocation.value(kOptionLayer), "fn or top");
    if (const int status = reach.open(Needs::keyboard)) return status;
    const auto key = namedKey(reach, invocation);
    if (const int* status = std::get_if<int>(&key)) return *status;
    // Resets only the named key on the given layer of the current profile.
    return changed(reach, reach.core().keys().reset(reach.core().currentProfile(), *keyLayer,
                                                    std::get<std::int64_t>(key)));
}

int runMacroList(Reach& reach, const Invocation&) {
    // Listing macros needs only the store.
    if (const int status = reach.open(Needs::store)) return status;
    for (const korvelin::Macro& macro : reach.core().macros().list()) {
        reach.out() << macro.id << kListSeparator << macro.name << '\n';
    }
    return kExitDone;
}

int runGameMode(Reach& reach, const Invocation& invocation) {
    const std::string& operand = invocation.operands.at(0);
    // The operand is checked before the keyboard is opened, and only "on" or "off" passes.
    const std::optional<bool> on = onOff(operand);
    if (!on) return badValue(reach, "game mode", operand, "on or off");
    if (const int status = reach.open(Needs::keyboard)) return status;
    return changed(reach, reach.core().system().setGameMode(*on));
}

// The --layer option, shared by key set and key reset so both show the same help.
const OptionSpec kLayerOption{kOptionLayer, "fn|top",
                              "The layer while Fn is held, or the keys as they are (the default)."};

}  // namespace

// Runs the command and finishes at once with its status when it failed or changed nothing.
// Otherwise afterChange gets the callback: it calls done with kExitDone when the keyboard took the
// change, or reports why not and calls done with kExitUnreachable. reach is captured by reference,
// so it must outlive that callback.
void execute(Reach& reach, const Invocation& invocation, std::function<void(int)> done) {
    const int status = invocation.command->run(reach, invocation);
    if (status != kExitDone || !reach.changeMade) {
        done(status);
        return;
    }
    reach.afterChange([&reach, done = std::move(done)](Reach::ChangeEnd end) {
        switch (end) {
        case Reach::ChangeEnd::taken: done(kExitDone); return;
        case Reach::ChangeEnd::notTaken: tell(reach.err(), reach.language(), kTextNotTaken); break;
        case Reach::ChangeEnd::notStored: tell(reach.err(), reach.language(), kTextNotStored); break;
        }
        done(kExitUnreachable);
    });
}

std::span<const CommandSpec> commands() {
    // Built on the first call as a function-local static, so the returned span stays valid for the
    // rest of the run. Each entry holds the command words, operand names, options, the run
    // function and the help text; handedArguments() makes the kOperandFile operands absolute.
    static const std::vector<CommandSpec> table{
        {{"status"},
         {},
         {{kOptionJson, {}, "Write it as JSON."}},
         runStatus,
         "Whether the keyboard is connected, the current profile and its lighting."},
        {{"profile", "list"}, {}, {}, runProfileList, "List the profiles: number and name."},
        {{"profile", "select"},
         {"NUMBER"},
         {},
         runProfileSelect,
         "Make the profile current and send it to the keyboard."},
        {{"profile", "export"},
         {"NUMBER", kOperandFile},
         {{kOptionSchemes, {}, "Add the user lighting schemes to the file."}},
         runProfileExport,
         "Write the profile, with the macros its keys play and its lighting, to a .korvelin.json file."},
        {{"profile", "import"},
         {kOperandFile},
         {},
         runProfileImport,
         "Add the profile of a .korvelin.json file as a new profile; prints its number and name."},
        {{"light", "effect"},
         {"NAME"},
         {{kOptionColour, "RRGGBB", "The effect's colour, in hexadecimal."},
          {kOptionBrightness, "0-15", "Its brightness."},
          {kOptionSpeed, "0-15", "Its speed."},
          {kOptionDirection, "up|down|left|right", "Its direction."},
          {kOptionRandom, "on|off", "Let the keyboard pick the colours."}},
         runLightEffect,
         "Light the keyboard with the effect, changed as the options say."},
        {{"scheme", "list"}, {}, {}, runSchemeList, "List the user lighting schemes."},
        {{"scheme", "apply"}, {"NAME"}, {}, runSchemeApply, "Light the keyboard with the scheme."},
        {{"scheme", "export"},
         {kOperandFile},
         {{kOptionName, "NAME", "Only this scheme."}},
         runSchemeExport,
         "Write every user lighting scheme (or one) to a .korvelin-schemes.json file."},
        {{"scheme", "import"},
         {kOperandFile},
         {},
         runSchemeImport,
         "Add the schemes of a .korvelin-schemes.json file as new schemes; prints their numbers and "
         "names."},
        {{"key", "set"},
         {"KEY", "FUNCTION"},
         {kLayerOption},
         runKeySet,
         "Give the key another function in the current profile."},
        {{"key", "reset"}, {"KEY"}, {kLayerOption}, runKeyReset, "Give the key its own function again."},
        {{"macro", "list"}, {}, {}, runMacroList, "List the macros."},
        {{"gamemode"}, {"on|off"}, {}, runGameMode, "Switch game mode on or off."},
    };
    return table;
}

}  // namespace ctl
