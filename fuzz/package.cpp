// The package appended to the upgrade tool: container scan, de-scrambling and extraction of the
// archive into a working folder. Whatever the archive's entry names, nothing may be written
// outside that folder.

#include "FuzzSupport.h"
#include "PackageReader.h"
#include "Timing.h"
#include "WorkFolder.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kToolName = "tool";
constexpr const char* kWorkName = "work";

// The reader waits before its second attempt to open an archive; no need to wait here.
class NoWaitTiming final : public fimbrel::Timing {
public:
    void sleepMs(int) override {}
    std::uint64_t nowMs() const override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string tool = fuzz::writeScratchFile(kToolName, data, size);
    const std::filesystem::path work = fuzz::scratch().path() / kWorkName;
    NoWaitTiming timing;
    FUZZ_CHECK(fimbrel::PackageReader(tool, work.string() + "/", timing));

    for (const auto& entry : std::filesystem::directory_iterator(fuzz::scratch().path())) {
        const std::string name = entry.path().filename().string();
        FUZZ_CHECK(name == kToolName || name == kWorkName);
    }
    std::error_code ec;  // no folder when the file holds no package
    for (const auto& entry : std::filesystem::recursive_directory_iterator(work, ec))
        FUZZ_CHECK(!entry.is_symlink());
    fimbrel::RemoveFolderTree(work.string());
    return 0;
}
