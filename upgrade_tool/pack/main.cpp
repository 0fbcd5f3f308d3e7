// fimbrel-pack: appends an upgrade package to the upgrade tool, and converts Intel HEX.
//   fimbrel-pack --tool FIMBREL --from FOLDER --out PACKED
//   fimbrel-pack hex2bin IN.hex OUT.bin      (prints the conversion code; exit status = code)
// Qt reads the command line only; the packing itself is Qt-free.
#include "AppendedData.h"
#include "ArchiveWriter.h"
#include "CommandLine.h"
#include "IntelHex.h"
#include "PackOptions.h"
#include "PackageFormat.h"

#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr auto kProgramName = "fimbrel-pack";

std::vector<std::uint8_t> readAll(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int pack(const std::string& tool, const std::string& from, const std::string& out) {
    bool ok = false;
    std::vector<std::uint8_t> toolBytes = readAll(tool, ok);
    if (!ok) {
        std::fprintf(stderr, "fimbrel-pack: cannot read %s\n", tool.c_str());
        return 1;
    }
    // The reader takes the first package after the program image, so a package appended by an
    // earlier packing is dropped rather than left in front of the new one.
    if (const std::uint64_t imageEnd = fimbrel::ElfImageEnd(tool);
        imageEnd > 0 && imageEnd < toolBytes.size()) {
        std::fprintf(stderr, "fimbrel-pack: replacing the %zu bytes appended to %s\n",
                     toolBytes.size() - static_cast<std::size_t>(imageEnd), tool.c_str());
        toolBytes.resize(static_cast<std::size_t>(imageEnd));
    }
    const auto entries = fimbrel::FolderEntries(from);
    if (!entries) {
        std::fprintf(stderr, "fimbrel-pack: cannot read folder %s\n", from.c_str());
        return 1;
    }
    const std::string archivePath = out + ".zip.tmp";
    const bool written = fimbrel::WriteArchive(archivePath, *entries);
    std::vector<std::uint8_t> archive = readAll(archivePath, ok);
    std::error_code ec;
    fs::remove(archivePath, ec);
    if (!written || !ok) {
        std::fprintf(stderr, "fimbrel-pack: cannot build the archive\n");
        return 1;
    }
    if (archive.size() > fimbrel::kMaxPackagePayload) {
        std::fprintf(stderr, "fimbrel-pack: archive of %zu bytes exceeds the package limit of %zu\n",
                     archive.size(), fimbrel::kMaxPackagePayload);
        return 1;
    }
    const std::vector<std::uint8_t> container = fimbrel::BuildContainer(archive);
    {
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(toolBytes.data()),
                   static_cast<std::streamsize>(toolBytes.size()));
        file.write(reinterpret_cast<const char*>(container.data()),
                   static_cast<std::streamsize>(container.size()));
        if (!file.flush()) {
            std::fprintf(stderr, "fimbrel-pack: cannot write %s\n", out.c_str());
            return 1;
        }
    }
    // The packed tool must find this very package where it looks for it; the marker scan can
    // miss a package behind a tool that ends in part of the marker.
    const std::string checkPath = out + ".check.tmp";
    std::optional<std::vector<std::uint8_t>> found;
    if (fimbrel::CopyAppendedData(out, checkPath)) found = fimbrel::ReadContainer(checkPath);
    fs::remove(checkPath, ec);
    if (found != archive) {
        std::fprintf(stderr, "fimbrel-pack: %s would not find its package; nothing written\n",
                     out.c_str());
        fs::remove(out, ec);
        return 1;
    }
    fs::permissions(out, fs::status(tool, ec).permissions(), ec);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    PackOptions options;
    {
        const QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QLatin1String(kProgramName));
        QCoreApplication::setApplicationVersion(commandline::projectVersion());
        if (const commandline::Reading reading = readPackOptions(QCoreApplication::arguments(), options);
            reading.action != commandline::Action::Run) {
            return commandline::finishCommandLine(reading, QLatin1String(kProgramName));
        }
    }
    if (options.task == PackOptions::Task::HexToBin) {
        std::error_code ec;
        if (std::filesystem::equivalent(options.hexIn, options.binOut, ec))
            std::fprintf(stderr, "fimbrel-pack: %s is the source file; refusing to overwrite it\n",
                         options.binOut.c_str());
        const int code = fimbrel::HexToBin(options.hexIn, options.binOut);
        std::printf("%d\n", code);
        return code;
    }
    return pack(options.tool, options.from, options.out);
}
