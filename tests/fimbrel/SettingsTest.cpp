/*
 * Tests INI parsing and the settings built from it, plus the lookup of the documents and work
 * folders. IniFile::Parse or Load turns file bytes into sections. The settings loaders then read
 * sections and keys with readText and readInt. Parsing decides one text encoding for the whole
 * file, and values are trimmed, unquoted and capped in length. The settings loaders add defaults,
 * clamping and the device-table count rules. The folder tests work on process environment
 * variables, so their fixture saves those variables, clears them and restores them around each
 * test.
 */
#include "DocumentsFolder.h"
#include "FimbrelTestSupport.h"
#include "IniFile.h"
#include "UpgradeSettings.h"
#include "WorkFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace fimbrel {
namespace {

using testing::TempDir;
using testing::WriteFile;

TEST(IniFileTest, NamesIgnoreCaseValuesAreTrimmedFirstOccurrenceWins) {
    // The input starts with a UTF-8 byte order mark and mixes CRLF and LF endings. The second
    // ISPTitle loses to the first, and the second [UISETTINGS] header is ignored along with its
    // keys.
    const IniFile ini = IniFile::Parse(
        "\xEF\xBB\xBF; comment\n"
        "[uisettings]\r\n"
        "  ISPTITLE  =   Keyboard Upgrade  \r\n"
        "ISPTitle=second\n"
        "novalue\n"
        "[Config]\n"
        "Sleep = 5ms\n"
        "count=-3\n"
        "bad=x12\n"
        "[UISETTINGS]\n"
        "ISPNoDevice=ignored, the section was seen already\n");
    EXPECT_EQ(ini.readText("UISettings", "ISPTitle"), "Keyboard Upgrade");
    EXPECT_EQ(ini.readText("UISettings", "ISPNoDevice"), "");
    EXPECT_EQ(ini.readText("Missing", "ISPTitle"), "");
    // readInt takes the leading number: "5ms" gives 5 and "-3" gives -3. A value without leading
    // digits, such as "x12", gives 0, and so does a missing key.
    EXPECT_EQ(ini.readInt("config", "SLEEP"), 5);
    EXPECT_EQ(ini.readInt("Config", "count"), -3);
    EXPECT_EQ(ini.readInt("Config", "bad"), 0);
    EXPECT_EQ(ini.readInt("Config", "absent"), 0);
}

TEST(IniFileTest, LongTextsAreCutTo259CharactersAndAnsiTextIsDecoded) {
    const std::string chinese = "\xE5\x8D\x87";  // one character, UTF-8
    const IniFile ini = IniFile::Parse("[S]\nlong=" + std::string(300, 'a') + "\nwide=" + [&] {
        std::string s;
        for (int i = 0; i < 300; ++i) s += chinese;
        return s;
    }() + "\n");
    // The cap counts characters, not bytes: 300 three-byte characters keep 259 of them, 777 bytes.
    EXPECT_EQ(ini.readText("S", "long"), std::string(259, 'a'));
    EXPECT_EQ(ini.readText("S", "wide").size(), 259u * chinese.size());
    // Bytes that are not valid UTF-8 are read as GB18030 and returned re-encoded as UTF-8.
    const IniFile gbk = IniFile::Parse("[S]\ngbk=\xC9\xFD\xBC\xB6\xB3\xC9\xB9\xA6\n");  // GB18030 text
    EXPECT_EQ(gbk.readText("S", "gbk"), "\xE5\x8D\x87\xE7\xBA\xA7\xE6\x88\x90\xE5\x8A\x9F");  // 升级成功
}

// Writes each UTF-16 unit as two bytes, low byte first, after an optional FF FE mark; it handles
// only single-unit characters.
std::string utf16le(std::u16string_view text, bool mark = true) {
    std::string out = mark ? "\xFF\xFE" : "";
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// The first case shows the whole-file decision: value a is valid UTF-8 on its own, but b is not,
// so a is decoded as GB18030 too. The long case has 40 repeats of an 8-byte GB value, 160
// characters, which stays under the 259 cap. A matching pair of double or single quotes around the
// trimmed value is removed and the spaces inside it are kept. An unmatched quote stays in the
// value.
TEST(IniFileTest, EncodingIsDecidedOnceForTheWholeFile) {
    const std::string mode = "\xE6\xA8\xA1\xE5\xBC\x8F";                                 // 模式
    const std::string upgradeDone = "\xE5\x8D\x87\xE7\xBA\xA7\xE6\x88\x90\xE5\x8A\x9F";  // 升级成功
    const std::string gbUpgradeDone = "\xC9\xFD\xBC\xB6\xB3\xC9\xB9\xA6";
    std::string longGb, longUtf8;
    for (int i = 0; i < 40; ++i) {
        longGb += gbUpgradeDone;
        longUtf8 += upgradeDone;
    }
    struct Case {
        const char* name;
        std::string file;
        std::string a;  // [S] a=
        std::string b;  // [S] b=
    };
    const Case cases[] = {
        // C4 A3 CA BD is valid UTF-8 ("ģʽ") on its own; the file's other value is not.
        {"GB18030, short value that looks like UTF-8",
         "[S]\na=\xC4\xA3\xCA\xBD\nb=" + gbUpgradeDone + "\n", mode, upgradeDone},
        {"only bytes that are valid UTF-8 make a UTF-8 file", "[S]\r\na=\xC4\xA3\xCA\xBD\r\nb=x\r\n",
         "\xC4\xA3\xCA\xBD", "x"},
        {"GB18030, long value", "[S]\na=" + longGb + "\nb=\xC4\xA3\xCA\xBD\n", longUtf8, mode},
        {"UTF-8 without mark", "[S]\na=" + mode + "\nb=" + upgradeDone + "\n", mode, upgradeDone},
        {"UTF-8 with mark", "\xEF\xBB\xBF[S]\na=" + mode + "\nb=" + upgradeDone + "\n", mode,
         upgradeDone},
        {"UTF-16 LE with mark", utf16le(u"[S]\r\na=\u6A21\u5F0F\r\nb=\u5347\u7EA7\u6210\u529F\r\n"),
         mode, upgradeDone},
        {"quotes", "[S]\na=\"" + mode + "\"\nb= ' spaced '  \n", mode, " spaced "},
        {"quotes that do not match", "[S]\na=\"x'\nb=\"\n", "\"x'", "\""},
        {"empty quotes", "[S]\na=\"\"\nb=''\n", "", ""},
    };
    for (const Case& c : cases) {
        const IniFile ini = IniFile::Parse(c.file);
        EXPECT_EQ(ini.readText("S", "a"), c.a) << c.name;
        EXPECT_EQ(ini.readText("S", "b"), c.b) << c.name;
    }
}

TEST(IniFileTest, Utf16FileIsReadFromDisk) {
    // Load reads the file from disk and decodes UTF-16 with a mark. The quotes around 7 are
    // removed before the number is read.
    TempDir dir;
    WriteFile(dir / "config.ini",
              utf16le(u"[Config]\r\nsleep=\"7\"\r\n[UISettings]\r\nISPTitle=\u5347\u7EA7\r\n"));
    const UpgradeSettings s = LoadUpgradeSettings(IniFile::Load(dir / "config.ini"));
    EXPECT_EQ(s.pauseMs, 7);
    EXPECT_EQ(s.title, "\xE5\x8D\x87\xE7\xBA\xA7");
}

TEST(IniFileTest, MissingFileReadsEmpty) {
    // A missing file reads as empty, so every setting takes its default: pause 15 ms, not
    // automatic, one default device entry.
    const IniFile ini = IniFile::Load("/nonexistent/config.ini");
    EXPECT_FALSE(ini.exists());
    const UpgradeSettings s = LoadUpgradeSettings(ini);
    EXPECT_EQ(s.pauseMs, 15);
    EXPECT_FALSE(s.automatic);
    ASSERT_EQ(s.devices.size(), 1u);
    EXPECT_EQ(s.devices[0], DeviceEntry{});
}

TEST(SettingsTest, HexValues) {
    // An optional sign and 0x prefix are allowed, and reading stops at the first non-hex
    // character: "12G4" gives 0x12. Text without digits, such as "G1", "" or "0x", gives 0.
    const std::pair<const char*, long> cases[] = {
        {"0x1A2C", 0x1A2C}, {"1a2c", 0x1A2C}, {"1A2C", 0x1A2C}, {"  0X05ac", 0x05AC}, {"G1", 0}, {"", 0},
        {"12G4", 0x12},     {"-0x10", -0x10}, {"0x", 0},        {"+ff", 0xFF},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseHexValue(text), value) << text;
    // Identifiers use the low 16 bits.
    const IniFile ini = IniFile::Parse("[SpecialPID0]\nVID=0x12345\nPID=-1\n");
    UpgradeSettings s;
    LoadDeviceTable(ini, s);
    EXPECT_EQ(s.devices.at(0).vid, 0x2345);
    EXPECT_EQ(s.devices.at(0).pid, 0xFFFF);
}

TEST(SettingsTest, DeviceTableCountRules) {
    // FWName, CodeSecurity and FWVersion come from [SpecialPID] and are copied into each entry.
    // CodeSecurity is read as hex, so 8051 becomes 0x8051.
    const std::string models =
        "FWName=fw.hex\nCodeSecurity=8051\nFWVersion=105\n"
        "[SpecialPID0]\nVID=05AC\nPID=0256\nBootVID=05AC\nBootPID=0257\n"
        "[SpecialPID2]\nVID=1\nPID=2\nBootVID=3\nBootPID=4\n";
    struct Case {
        const char* count;
        std::size_t entries;
    };
    for (const Case& c :
         {Case{"", 1}, Case{"count=0\n", 1}, Case{"count=3\n", 3}, Case{"count=-1\n", 0}}) {
        UpgradeSettings s;
        s.current.vid = 0x9999;
        LoadDeviceTable(IniFile::Parse("[SpecialPID]\n" + std::string(c.count) + models), s);
        ASSERT_EQ(s.devices.size(), c.entries) << c.count;
        if (c.entries == 0) {
            EXPECT_EQ(s.current.vid, 0x9999);  // left as it was
            continue;
        }
        const DeviceEntry first{0x05AC, 0x0256, 0x05AC, 0x0257, "fw.hex", "105", 0x8051};
        EXPECT_EQ(s.devices[0], first);
        // The first entry is also copied into current whenever the table is not empty.
        EXPECT_EQ(s.current, first);
        if (c.entries == 3) {
            EXPECT_EQ(s.devices[1], (DeviceEntry{0, 0, 0, 0, "fw.hex", "105", 0x8051}));
            EXPECT_EQ(s.devices[2], (DeviceEntry{1, 2, 3, 4, "fw.hex", "105", 0x8051}));
        }
    }
}

TEST(SettingsTest, PauseAndAutomaticFlag) {
    struct Case {
        const char* config;
        int pause;
        bool automatic;
    };
    // A sleep of 0 or below falls back to 15 ms, and values above 1000 are clamped to 1000. Only
    // autoupgrade=1 turns on automatic mode.
    for (const Case& c : {Case{"sleep=0\nautoupgrade=1\n", 15, true}, Case{"", 15, false},
                          Case{"sleep=5\nautoupgrade=2\n", 5, false}, Case{"sleep=-7\n", 15, false},
                          Case{"sleep=1000\n", 1000, false}, Case{"sleep=1001\n", 1000, false},
                          Case{"sleep=99999999\n", 1000, false}}) {
        const UpgradeSettings s =
            LoadUpgradeSettings(IniFile::Parse("[Config]\n" + std::string(c.config)));
        EXPECT_EQ(s.pauseMs, c.pause) << c.config;
        EXPECT_EQ(s.automatic, c.automatic) << c.config;
    }
    const UpgradeSettings s = LoadUpgradeSettings(IniFile::Parse(
        "[UISettings]\nISPTitle=T\nISPProgramText=Ready\n[SpecialPID]\ncount=100000000\n"));
    EXPECT_EQ(s.title, "T");
    EXPECT_EQ(s.statusText, "Ready");
    // An oversized count is clamped to kMaxDeviceEntries.
    EXPECT_EQ(s.devices.size(), static_cast<std::size_t>(kMaxDeviceEntries));
}

class EnvironmentTest : public ::testing::Test {
protected:
    // Each variable is recorded as set or unset, then removed, so tests start from HOME alone,
    // pointing at an empty temp folder.
    void SetUp() override {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("HOME", home_.path().c_str(), 1);
    }
    // Restores each variable to its saved value, or unsets it if it was unset before the test.
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name, value->c_str(), 1);
            else ::unsetenv(name);
        }
    }
    static constexpr const char* kNames[] = {"HOME", "XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
    TempDir home_;
};

TEST_F(EnvironmentTest, DocumentsFolderLookupOrder) {
    // With no other setting the documents folder is HOME/Documents, and the work folder appends
    // TessaroTemp/ to it.
    EXPECT_EQ(DocumentsFolder(), home_.path() + "/Documents");
    EXPECT_EQ(WorkFolder(), home_.path() + "/Documents/TessaroTemp/");

    // user-dirs.dirs under HOME/.config overrides the default, with $HOME expanded to the home
    // path.
    WriteFile(home_ / ".config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(DocumentsFolder(), home_.path() + "/Dokumente");

    ::setenv("XDG_DOCUMENTS_DIR", "/srv/docs/", 1);
    // The environment variable wins over the file, and its trailing slash is removed.
    EXPECT_EQ(DocumentsFolder(), "/srv/docs");
}

TEST_F(EnvironmentTest, NoUsableHomeFolderGivesNoWorkFolder) {
    // The file lies under home_/config, so it is read only in the case that points XDG_CONFIG_HOME
    // there.
    WriteFile(home_ / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    struct Case {
        const char* home;  // nullptr: unset
        const char* documents;
        bool configHome;
        std::string work;
    };
    // The work folder is empty unless an absolute documents folder can be found. HOME unset, empty
    // or relative gives nothing, and so does a relative XDG_DOCUMENTS_DIR or a $HOME reference
    // with no home. An absolute XDG_DOCUMENTS_DIR alone is enough.
    const Case cases[] = {
        {nullptr, nullptr, false, ""},
        {"", nullptr, false, ""},
        {"relative/home", nullptr, false, ""},
        {nullptr, "docs", false, ""},  // a relative documents folder does not count
        {nullptr, nullptr, true, ""},  // $HOME in user-dirs.dirs without a home
        {nullptr, "/srv/docs", false, "/srv/docs/TessaroTemp/"},
    };
    for (const Case& c : cases) {
        // All three variables are cleared at the start of each case, so one case's settings do not
        // carry into the next.
        for (const char* name : kNames) ::unsetenv(name);
        if (c.home) ::setenv("HOME", c.home, 1);
        if (c.documents) ::setenv("XDG_DOCUMENTS_DIR", c.documents, 1);
        if (c.configHome) ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
        EXPECT_EQ(WorkFolder(), c.work)
            << (c.home ? c.home : "(unset)") << " " << (c.documents ? c.documents : "");
    }
}

}  // namespace
}  // namespace fimbrel
