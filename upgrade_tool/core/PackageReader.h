#pragma once

#include <string>

namespace fimbrel {

class Timing;

// Name of the de-scrambled archive in the working folder while it is extracted.
inline constexpr const char* kTemporaryArchiveName = "upgrade_temp.zip";

// Reads the package out of the executable and extracts its members into workFolder (which
// is removed and created again first). Returns false only when the executable does not
// exist; a missing package extracts nothing. An archive that cannot be opened is tried once
// more after 100 ms. A package that would unpack to more than kMaxExtractedBytes leaves the
// folder empty (no settings file: the window shows its file-error state).
bool PackageReader(const std::string& executablePath, const std::string& workFolder, Timing& timing);

}  // namespace fimbrel
