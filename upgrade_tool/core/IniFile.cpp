/*
 * Parses INI text into a map of lower-cased section names to maps of lower-cased keys. Load reads
 * the file's bytes whole and hands them to Parse, which decodes them once and walks the lines
 * while tracking the current section. readText looks a value up and truncates it; readInt reads a
 * leading integer from that text and saturates it to int.
 */
#include "IniFile.h"

#include "TextEncoding.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <fstream>
#include <sstream>

namespace fimbrel {
namespace {

std::string trim(const std::string& s) {
    constexpr const char* kBlanks = " \t\r\n\v\f";
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A value wrapped in a matching pair of double or single quotes, without them.
std::string unquote(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

IniFile IniFile::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return IniFile();
    std::ostringstream content;
    content << in.rdbuf();
    IniFile ini = Parse(content.str());
    ini.exists_ = true;
    return ini;
}

IniFile IniFile::Parse(const std::string& content) {
    IniFile ini;
    ini.exists_ = true;
    std::istringstream in(DecodeTextFile(content));
    std::string line;
    std::map<std::string, std::string>* section = nullptr;
    while (std::getline(in, line)) {
        const std::string text = trim(line);
        if (text.empty() || text.front() == ';') continue;
        if (text.front() == '[') {
            const auto close = text.find(']');
            // Without ']' the rest of the line is the name, and text after ']' is ignored: "[ Main
            // ] x" and "[Main" both give "main".
            const std::string name =
                lower(trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            // Only the first section of a name is read.
            const bool seen = ini.sections_.count(name) != 0;
            // A repeated header selects no section, so its key lines are skipped until the next
            // header.
            section = seen ? nullptr : &ini.sections_[name];
            continue;
        }
        const auto eq = text.find('=');
        // Key lines before the first header and lines without '=' are ignored.
        if (!section || eq == std::string::npos) continue;
        // emplace keeps an existing key, so the first one wins; only the first '=' splits: "a=b=c"
        // gives key a and value "b=c".
        section->emplace(lower(trim(text.substr(0, eq))), unquote(trim(text.substr(eq + 1))));
    }
    return ini;
}

std::string IniFile::readText(const std::string& section, const std::string& key) const {
    const auto s = sections_.find(lower(section));
    if (s == sections_.end()) return {};
    const auto k = s->second.find(lower(key));
    if (k == s->second.end()) return {};
    return TruncateUtf8(k->second, kMaxIniTextChars);
}

int IniFile::readInt(const std::string& section, const std::string& key) const {
    const std::string text = readText(section, key);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Caps at INT_MAX + 1 so a long run of digits cannot overflow, while "-2147483648" still
        // yields INT_MIN; "99999999999" gives INT_MAX after the clamp.
        value = std::min<long long>(value, static_cast<long long>(INT_MAX) + 1);
    }
    if (negative) value = -value;
    // Digits stop at the first other character: "12abc" gives 12 and "abc" gives 0.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

}  // namespace fimbrel
