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
#include "ctl/CtlSession.h"

namespace ctl {

namespace {

using korvelin::EditResult;

constexpr std::string_view kOn = "on";
constexpr std::string_view kOff = "off";
constexpr std::string_view kLayerFn = "fn";
constexpr std::string_view kLayerTop = "top";
constexpr int kHexBase = 16;
constexpr int kColourDigits = 6;
constexpr char kListSeparator = '\t';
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
    if (text.empty() || text.front() == '0') return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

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
    if (text.starts_with('#')) text.remove_prefix(1);
    if (text.size() != kColourDigits || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        })) {
        return std::nullopt;
    }
    int components[3] = {};
    for (int i = 0; i < 3; ++i) {
        const char* first = text.data() + 2 * i;
        const auto [end, error] = std::from_chars(first, first + 2, components[i], kHexBase);
        if (error != std::errc() || end != first + 2) return std::nullopt;
    }
    return korvelin::RgbColour{components[0], components[1], components[2]};
}

std::optional<int> direction(std::string_view text) {
    using korvelin::LightingModel;
    if (text == "up") return LightingModel::kDirectionUp;
    if (text == "down") return LightingModel::kDirectionDown;
    if (text == "left") return LightingModel::kDirectionLeft;
    if (text == "right") return LightingModel::kDirectionRight;
    return std::nullopt;
}

std::optional<korvelin::KeyLayer> layer(const Invocation& invocation) {
    const std::optional<std::string> value = invocation.value(kOptionLayer);
    if (!value || *value == kLayerTop) return korvelin::KeyLayer::top;
    if (*value == kLayerFn) return korvelin::KeyLayer::fn;
    return std::nullopt;
}

int badValue(std::string_view option, std::string_view value, std::string_view wanted) {
    tellEnglish("bad value '" + std::string(value) + "' for " + std::string(option) + ": " +
                std::string(wanted));
    return kExitUsage;
}

// ---- Results ----

// Waits for the change's downloads and says what went wrong.
int changed(Session& session, EditResult result) {
    switch (result) {
    case EditResult::invalid:
        tellEnglish(
            "the change was refused: it names something that is not there or a value out "
            "of range");
        return kExitNotFound;
    case EditResult::notStored: tell(session.language(), kTextNotStored); return kExitUnreachable;
    case EditResult::done: break;
    }
    if (!session.finish()) {
        tell(session.language(), session.notStored() ? kTextNotStored : kTextNotTaken);
        return kExitUnreachable;
    }
    return kExitDone;
}

std::optional<korvelin::Profile> currentProfile(Session& session) {
    const std::vector<korvelin::Profile> profiles = session.core().profiles().list();
    const auto it = std::find_if(profiles.begin(), profiles.end(), [&](const korvelin::Profile& p) {
        return p.id == session.core().currentProfile();
    });
    return it == profiles.end() ? std::nullopt : std::optional(*it);
}

std::optional<korvelin::Scheme> schemeNamed(Session& session, std::string_view name) {
    const std::vector<korvelin::Scheme> schemes = session.core().schemes().list();
    auto it = std::find_if(schemes.begin(), schemes.end(),
                           [&](const korvelin::Scheme& scheme) { return scheme.name == name; });
    if (it == schemes.end()) {
        it = std::find_if(schemes.begin(), schemes.end(), [&](const korvelin::Scheme& scheme) {
            return foldName(scheme.name) == foldName(name);
        });
    }
    return it == schemes.end() ? std::nullopt : std::optional(*it);
}

// ---- Korvelin files ----

// The text of the file at `path`, at most one byte more than a Korvelin file may hold (enough to
// refuse a larger one); none, after saying so, when it cannot be read. Runs before the store is
// opened, whose language is then only peeked at.
std::optional<std::string> readKorvelinFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(korvelin::korvelinfile::kMaxFileBytes + 1, '\0');
    if (in) {
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
    }
    if (!in && (!in.eof() || in.bad())) {
        tellAboutFile(path, languageText(kTextFileNotRead,
                                         languageBeforeStore(korvelin::KeyboardCore::peekLanguage(
                                             korvelin::kKeyboardStoreFile))));
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// Writes `text` to `path`; false, after saying so, when it cannot.
bool writeKorvelinFile(Session& session, const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        tellAboutFile(path, languageText(kTextFileNotWritten, session.language()));
        return false;
    }
    return true;
}

// Says which names of the file at `path` an import skipped, if any.
void tellSkipped(Session& session, const std::string& path, const std::vector<std::string>& skipped) {
    if (skipped.empty()) return;
    std::string names;
    for (const std::string& name : skipped) {
        names += (names.empty() ? "" : ", ") + name;
    }
    tellAboutFile(path, languageText(kTextNamesSkipped, session.language()) + " " + names);
}

// ---- The sub-commands ----

int runStatus(Reach& reach, const Invocation& invocation) {
    if (const int status = reach.open(Needs::store)) return status;
    Session& session = reach.session();
    korvelin::KeyboardCore& core = session.core();
    const std::optional<korvelin::Profile> profile = currentProfile(session);
    const std::int64_t effect = core.lighting().selectedEffect();
    const std::string effectText = effectName(effect, kLanguageEnglish);
    const std::int64_t scheme = core.schemes().lastChosen();
    std::optional<korvelin::Scheme> chosenScheme;
    for (const korvelin::Scheme& s : core.schemes().list()) {
        if (s.id == scheme) chosenScheme = s;
    }
    if (invocation.has(kOptionJson)) {
        nlohmann::json out;
        out["keyboard"] = session.keyboardPresent();
        out["profile"] = profile ? nlohmann::json{{"id", profile->id}, {"name", profile->name}}
                                 : nlohmann::json(nullptr);
        out["effect"] = {{"mode", effect}, {"name", effectText}};
        out["lighting"] = chosenScheme ? "scheme" : "effect";
        out["scheme"] = chosenScheme
                            ? nlohmann::json{{"id", chosenScheme->id}, {"name", chosenScheme->name}}
                            : nlohmann::json(nullptr);
        output() << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return kExitDone;
    }
    output() << "Keyboard: " << (session.keyboardPresent() ? "connected" : "not connected") << '\n';
    if (profile) output() << "Profile: " << profile->id << kListSeparator << profile->name << '\n';
    output() << "Effect: " << effectText << '\n';
    output() << "Lighting: " << (chosenScheme ? "scheme " + chosenScheme->name : std::string("effect"))
             << '\n';
    return kExitDone;
}

int runProfileList(Reach& reach, const Invocation&) {
    if (const int status = reach.open(Needs::store)) return status;
    Session& session = reach.session();
    for (const korvelin::Profile& profile : session.core().profiles().list()) {
        output() << profile.id << kListSeparator << profile.name;
        if (profile.id == session.core().currentProfile()) output() << kListSeparator << kCurrentMark;
        output() << '\n';
    }
    return kExitDone;
}

int runProfileSelect(Reach& reach, const Invocation& invocation) {
    const std::string& operand = invocation.operands.at(0);
    const std::optional<std::int64_t> number = positiveNumber(operand);
    if (!number) return badValue("NUMBER", operand, "a profile number");
    if (const int status = reach.open(Needs::keyboard)) return status;
    Session& session = reach.session();
    korvelin::KeyboardCore& core = session.core();
    const std::vector<korvelin::Profile> profiles = core.profiles().list();
    if (std::none_of(profiles.begin(), profiles.end(),
                     [&](const korvelin::Profile& p) { return p.id == *number; })) {
        tell(session.language(), kTextNoProfile, operand);
        return kExitNotFound;
    }
    // What the window sends when a profile is chosen in its list: the key table of the layer the
    // key page opens on, then the profile's lighting as stored.
    core.selectProfile(*number);
    core.keys().download(*number, korvelin::KeyLayer::top);
    core.forgetLastLighting();
    const EditResult shown =
        core.lighting().selectEffect(core.lighting().selectedEffect(), korvelin::ChosenBy::program);
    if (shown == EditResult::invalid) core.lighting().send(korvelin::ChosenBy::program);
    core.sendActiveLighting();
    return changed(session, shown == EditResult::notStored ? shown : EditResult::done);
}

int runProfileExport(Reach& reach, const Invocation& invocation) {
    const std::string& operand = invocation.operands.at(0);
    const std::optional<std::int64_t> number = positiveNumber(operand);
    if (!number) return badValue("NUMBER", operand, "a profile number");
    if (const int status = reach.open(Needs::store)) return status;
    Session& session = reach.session();
    korvelin::ProfileFile file(session.core());
    const std::optional<std::string> text = file.exportProfile(*number, invocation.has(kOptionSchemes));
    if (!text) {
        tell(session.language(), kTextNoProfile, operand);
        return kExitNotFound;
    }
    return writeKorvelinFile(session, invocation.operands.at(1), *text) ? kExitDone : kExitUnreachable;
}

int runProfileImport(Reach& reach, const Invocation& invocation) {
    const std::string& path = invocation.operands.at(0);
    const std::optional<std::string> text = readKorvelinFile(path);
    if (!text) return kExitUnreachable;
    if (const int status = reach.open(Needs::store)) return status;
    Session& session = reach.session();
    korvelin::ProfileFile file(session.core());
    const korvelin::ProfileImportResult imported = file.importProfile(*text);
    tellSkipped(session, path, imported.skipped);
    if (imported.result != EditResult::done) {
        tellAboutFile(path, fileRefusalText(imported.refusal, imported.detail, session.language()));
        return kExitUnreachable;
    }
    for (const korvelin::Profile& profile : session.core().profiles().list()) {
        if (profile.id == imported.profile) {
            output() << profile.id << kListSeparator << profile.name << '\n';
        }
    }
    return kExitDone;
}

int runLightEffect(Reach& reach, const Invocation& invocation) {
    std::optional<korvelin::RgbColour> newColour;
    std::optional<int> brightness, speed, newDirection;
    std::optional<bool> random;
    if (const auto text = invocation.value(kOptionColour); text && !(newColour = colour(*text))) {
        return badValue("--colour", *text, "RRGGBB in hexadecimal");
    }
    if (const auto text = invocation.value(kOptionBrightness); text && !(brightness = level(*text))) {
        return badValue("--brightness", *text, "0-15");
    }
    if (const auto text = invocation.value(kOptionSpeed); text && !(speed = level(*text))) {
        return badValue("--speed", *text, "0-15");
    }
    if (const auto text = invocation.value(kOptionDirection);
        text && !(newDirection = direction(*text))) {
        return badValue("--direction", *text, "up, down, left or right");
    }
    if (const auto text = invocation.value(kOptionRandom); text && !(random = onOff(*text))) {
        return badValue("--random", *text, "on or off");
    }
    if (const int status = reach.open(Needs::keyboard)) return status;
    Session& session = reach.session();
    korvelin::LightingModel& lighting = session.core().lighting();
    const std::string& name = invocation.operands.at(0);
    const std::optional<std::int64_t> effect = effectByName(name, session.language());
    if (!effect) {
        tell(session.language(), kTextNoEffect, name);
        return kExitNotFound;
    }
    const bool parameters = newColour || brightness || speed || newDirection || random;
    if (lighting.selectedEffect() != *effect || !parameters) {
        const EditResult selected = lighting.selectEffect(*effect, korvelin::ChosenBy::user);
        if (selected != EditResult::done || !parameters) return changed(session, selected);
    }
    std::optional<korvelin::LightingSettings> next = lighting.settings(*effect);
    if (!next) return changed(session, EditResult::invalid);
    if (newColour) {
        next->red = newColour->red;
        next->green = newColour->green;
        next->blue = newColour->blue;
    }
    if (brightness) next->brightness = *brightness;
    if (speed) next->speed = *speed;
    if (newDirection) next->direction = *newDirection;
    if (random) next->randomColour = *random;
    return changed(session, lighting.change(*effect, *next));
}

int runSchemeList(Reach& reach, const Invocation&) {
    if (const int status = reach.open(Needs::store)) return status;
    korvelin::SchemeModel& schemes = reach.session().core().schemes();
    const std::int64_t chosen = schemes.lastChosen();
    for (const korvelin::Scheme& scheme : schemes.list()) {
        output() << scheme.id << kListSeparator << scheme.name;
        if (scheme.id == chosen) output() << kListSeparator << kCurrentMark;
        output() << '\n';
    }
    return kExitDone;
}

int runSchemeApply(Reach& reach, const Invocation& invocation) {
    if (const int status = reach.open(Needs::keyboard)) return status;
    Session& session = reach.session();
    const std::string& name = invocation.operands.at(0);
    const std::optional<korvelin::Scheme> scheme = schemeNamed(session, name);
    if (!scheme) {
        tell(session.language(), kTextNoScheme, name);
        return kExitNotFound;
    }
    return changed(session, session.core().schemes().select(scheme->id, korvelin::ChosenBy::user));
}

int runSchemeExport(Reach& reach, const Invocation& invocation) {
    if (const int status = reach.open(Needs::store)) return status;
    Session& session = reach.session();
    std::vector<std::int64_t> ids;
    if (const std::optional<std::string> name = invocation.value(kOptionName)) {
        const std::optional<korvelin::Scheme> scheme = schemeNamed(session, *name);
        if (!scheme) {
            tell(session.language(), kTextNoScheme, *name);
            return kExitNotFound;
        }
        ids.push_back(scheme->id);
    } else {
        for (const korvelin::Scheme& scheme : session.core().schemes().list()) {
            ids.push_back(scheme.id);
        }
    }
    const std::optional<std::string> text = korvelin::SchemeFile(session.core()).exportSchemes(ids);
    if (!text) {
        tell(session.language(), kTextNoScheme, kAllSchemes);
        return kExitNotFound;
    }
    return writeKorvelinFile(session, invocation.operands.at(0), *text) ? kExitDone : kExitUnreachable;
}

int runSchemeImport(Reach& reach, const Invocation& invocation) {
    const std::string& path = invocation.operands.at(0);
    const std::optional<std::string> text = readKorvelinFile(path);
    if (!text) return kExitUnreachable;
    if (const int status = reach.open(Needs::store)) return status;
    Session& session = reach.session();
    const korvelin::SchemeImportResult imported =
        korvelin::SchemeFile(session.core()).importSchemes(*text);
    tellSkipped(session, path, imported.skipped);
    if (imported.result != EditResult::done) {
        tellAboutFile(path, fileRefusalText(imported.refusal, imported.detail, session.language()));
        return kExitUnreachable;
    }
    const std::vector<korvelin::Scheme> schemes = session.core().schemes().list();
    for (const std::int64_t id : imported.schemes) {
        for (const korvelin::Scheme& scheme : schemes) {
            if (scheme.id == id) output() << scheme.id << kListSeparator << scheme.name << '\n';
        }
    }
    return kExitDone;
}

// The key named by the first operand, or the exit status after saying it is not there.
std::variant<std::int64_t, int> namedKey(Session& session, const Invocation& invocation) {
    const std::string& name = invocation.operands.at(0);
    if (const std::optional<std::int64_t> key = keyByName(name)) return *key;
    tell(session.language(), kTextNoKey, name);
    return kExitNotFound;
}

int runKeySet(Reach& reach, const Invocation& invocation) {
    const std::optional<korvelin::KeyLayer> keyLayer = layer(invocation);
    if (!keyLayer) return badValue("--layer", *invocation.value(kOptionLayer), "fn or top");
    if (const int status = reach.open(Needs::keyboard)) return status;
    Session& session = reach.session();
    const auto key = namedKey(session, invocation);
    if (const int* status = std::get_if<int>(&key)) return *status;
    const std::string& functionName = invocation.operands.at(1);
    std::optional<korvelin::KeyAssignment> assignment =
        functionByName(functionName, session.core().keys().macroNames(), session.language());
    if (!assignment) {
        tell(session.language(), kTextNoFunction, functionName);
        return kExitNotFound;
    }
    assignment->keyCode = std::get<std::int64_t>(key);
    assignment->layer = *keyLayer;
    return changed(session, session.core().keys().assign(session.core().currentProfile(), *assignment));
}

int runKeyReset(Reach& reach, const Invocation& invocation) {
    const std::optional<korvelin::KeyLayer> keyLayer = layer(invocation);
    if (!keyLayer) return badValue("--layer", *invocation.value(kOptionLayer), "fn or top");
    if (const int status = reach.open(Needs::keyboard)) return status;
    Session& session = reach.session();
    const auto key = namedKey(session, invocation);
    if (const int* status = std::get_if<int>(&key)) return *status;
    return changed(session, session.core().keys().reset(session.core().currentProfile(), *keyLayer,
                                                        std::get<std::int64_t>(key)));
}

int runMacroList(Reach& reach, const Invocation&) {
    if (const int status = reach.open(Needs::store)) return status;
    for (const korvelin::Macro& macro : reach.session().core().macros().list()) {
        output() << macro.id << kListSeparator << macro.name << '\n';
    }
    return kExitDone;
}

int runGameMode(Reach& reach, const Invocation& invocation) {
    const std::string& operand = invocation.operands.at(0);
    const std::optional<bool> on = onOff(operand);
    if (!on) return badValue("game mode", operand, "on or off");
    if (const int status = reach.open(Needs::keyboard)) return status;
    Session& session = reach.session();
    return changed(session, session.core().system().setGameMode(*on));
}

const OptionSpec kLayerOption{kOptionLayer, "fn|top",
                              "The layer while Fn is held, or the keys as they are (the default)."};

}  // namespace

std::span<const CommandSpec> commands() {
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
         {"NUMBER", "FILE"},
         {{kOptionSchemes, {}, "Add the user lighting schemes to the file."}},
         runProfileExport,
         "Write the profile, with the macros its keys play and its lighting, to a .korvelin.json file."},
        {{"profile", "import"},
         {"FILE"},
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
         {"FILE"},
         {{kOptionName, "NAME", "Only this scheme."}},
         runSchemeExport,
         "Write every user lighting scheme (or one) to a .korvelin-schemes.json file."},
        {{"scheme", "import"},
         {"FILE"},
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
