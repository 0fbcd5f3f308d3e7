#pragma once

#include <map>
#include <string>

namespace fimbrel {

// Maximum length of a text value, in characters.
constexpr std::size_t kMaxIniTextChars = 259;

// Read-only INI ("profile") file: "[section]" lines and "key=value" lines; section and key
// names are matched without regard to case; blanks around names and values are dropped;
// lines starting with ';' are comments; a value wrapped in matching double or single quotes
// loses them. The first occurrence of a section or of a key in it wins. The encoding is
// decided once for the whole file (DecodeTextFile: UTF-16 with a byte-order mark, UTF-8, else
// GB18030).
class IniFile {
public:
    IniFile() = default;
    // A missing or unreadable file gives an empty IniFile.
    static IniFile Load(const std::string& path);
    // content: the file's bytes, in any of the encodings above.
    static IniFile Parse(const std::string& content);

    bool exists() const { return exists_; }
    // Value as UTF-8 text of at most kMaxIniTextChars characters; empty when absent.
    std::string readText(const std::string& section, const std::string& key) const;
    // Leading decimal integer of the value (optional sign); 0 when absent or not a number.
    int readInt(const std::string& section, const std::string& key) const;

private:
    bool exists_ = false;
    std::map<std::string, std::map<std::string, std::string>> sections_;  // lower-case names
};

}  // namespace fimbrel
