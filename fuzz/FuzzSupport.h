#pragma once
// Support shared by the fuzz targets.
//
// Files a fuzz target hands to code that reads paths: one folder per fuzzing process, made below
// $TMPDIR (else /tmp) at first use and removed when the process exits normally.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fuzz {

class ScratchFolder {
public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kv-fuzz-XXXXXX";
        // Without a folder no input can be tried; stopping at once beats a run of false passes.
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline const ScratchFolder& scratch() {
    static const ScratchFolder folder;
    return folder;
}

// Writes the bytes to <scratch>/<name> (replacing it) and returns the file's path. The old file
// is removed first: ext4 flushes a file emptied by truncation when it is closed, which slows a
// run on disk a hundredfold (a tmpfs TMPDIR is quicker still).
inline std::string writeScratchFile(const char* name, const std::uint8_t* data, std::size_t size) {
    const std::string path = (scratch().path() / name).string();
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) std::abort();
    return path;
}

// A property every input must keep was broken: says which, and aborts so that libFuzzer keeps
// the input as a crash.
[[noreturn]] inline void failCheck(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

}  // namespace fuzz

#define FUZZ_CHECK(condition) ((condition) ? void(0) : ::fuzz::failCheck(#condition, __FILE__, __LINE__))
