#include "FirmwareImage.h"

#include "IntelHex.h"
#include "IspProtocol.h"
#include "ResultCodes.h"
#include "Timing.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fimbrel {
namespace {

constexpr int kAfterConversionWaitMs = 200;
constexpr int kHandOverWaitMs = 100;
constexpr std::size_t kHeadCopyOffset = 0x100;
constexpr std::size_t kHeadCopyBytes = 3;

}  // namespace

int PrepareImage(const std::string& firmwarePath, const std::string& workFolder, std::uint8_t* image,
                 std::size_t& outLength, Timing& timing) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(firmwarePath, ec)) return kResultNotFound;

    std::string folder = workFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const std::string binPath = folder + kIntermediateBinName;
    fs::remove(binPath, ec);

    // A file that fails its conversion is never flashed: a bad checksum or a missing end
    // record means the image would be incomplete or corrupt.
    // Only the image's bytes are kept: a far address record must not make a huge file.
    if (HexToBin(firmwarePath, binPath, kFirmwareImageSize) != kHexOk) {
        fs::remove(binPath, ec);
        return kResultBadFirmwareFile;
    }
    timing.sleepMs(kAfterConversionWaitMs);

    int result = kResultSuccess;
    {
        std::ifstream in(binPath, std::ios::binary);
        const auto size = fs::file_size(binPath, ec);
        if (!in || ec || size < kMinConvertedBytes) {
            result = kResultImageTooShort;
        } else {
            std::fill_n(image, kFirmwareImageSize, std::uint8_t{0});
            const auto toRead =
                static_cast<std::streamsize>(std::min<std::uintmax_t>(size, kFirmwareImageSize));
            in.read(reinterpret_cast<char*>(image), toRead);
            std::copy_n(image, kHeadCopyBytes, image + kHeadCopyOffset);
            timing.sleepMs(kHandOverWaitMs);
            outLength = kFirmwareImageSize;
            timing.sleepMs(kHandOverWaitMs);
        }
    }
    if (result == kResultSuccess) timing.sleepMs(kHandOverWaitMs);
    fs::remove(binPath, ec);
    return result;
}

}  // namespace fimbrel
