/*
 * Unpacks the package stored in the executable into a freshly recreated work folder. The steps run
 * in order: confirm the executable exists, read the container, clear and recreate the folder,
 * write the archive to a temporary file, extract it, and delete that file. If the archive proves
 * too large, the folder is emptied again.
 */
#include "PackageReader.h"

#include "PackageFormat.h"
#include "Timing.h"
#include "WorkFolder.h"
#include "ZipExtract.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fimbrel {
namespace {

constexpr int kRetryWaitMs = 100;

}  // namespace

bool PackageReader(const std::string& executablePath, const std::string& workFolder, Timing& timing) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(executablePath, ec)) return false;
    const auto payload = ReadContainer(executablePath);
    // When no container is found, the work folder is left as it was. It is cleared only once a
    // payload exists.
    if (!payload) return true;

    RemoveFolderTree(workFolder);
    // The documents folder may not exist yet on a fresh account.
    fs::create_directories(workFolder, ec);
    std::string folder = workFolder;
    // The trailing '/' keeps the temporary archive and the extracted members inside the folder.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const std::string archive = folder + kTemporaryArchiveName;
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(payload->data()),
                  static_cast<std::streamsize>(payload->size()));
    }
    ExtractResult result = ExtractAll(archive, folder);
    // Only a failure to open is retried, and only once. Other results are kept as they are.
    if (result == ExtractResult::NotOpened) {
        timing.sleepMs(kRetryWaitMs);
        result = ExtractAll(archive, folder);
    }
    // The temporary archive is removed whatever the extraction result was.
    fs::remove(archive, ec);
    if (result == ExtractResult::TooLarge) {
        // Nothing of an oversized package is used: the folder is left empty.
        RemoveFolderTree(workFolder);
        fs::create_directories(workFolder, ec);
    }
    return true;
}

}  // namespace fimbrel
