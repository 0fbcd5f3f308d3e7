// Reading what was appended to an executable: only the bytes after the ELF image, whatever the
// image itself contains.
#include "AppendedData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(AppendedData, CopiesOnlyWhatFollowsTheProgramImage)
{
    const fs::path dir = fs::temp_directory_path() / ("appended-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string image = readAll("/proc/self/exe");  // a real ELF image
    ASSERT_GT(image.size(), 64u);
    ASSERT_EQ(fimbrel::ElfImageEnd("/proc/self/exe"), image.size());

    struct Case { const char* what; std::string file; std::string appended; };
    const std::string tail("\x5A\xA5\x6A\xA6\x8A\xA8\x00\x00\x03xyz", 12);
    const Case cases[] = {
        {"program with a package", image + tail, tail},
        {"program alone", image, ""},
        {"not a program", "plain bytes" + tail, "plain bytes" + tail},
        {"truncated program", image.substr(0, 100), image.substr(0, 100)},
    };
    for (const Case& c : cases) {
        writeAll(dir / "in", c.file);
        ASSERT_TRUE(fimbrel::CopyAppendedData((dir / "in").string(), (dir / "out").string())) << c.what;
        EXPECT_EQ(readAll(dir / "out"), c.appended) << c.what;
    }
    EXPECT_FALSE(fimbrel::CopyAppendedData((dir / "missing").string(), (dir / "out").string()));
    fs::remove_all(dir);
}

}  // namespace
