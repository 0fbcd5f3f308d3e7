#pragma once

#include <string>

namespace fimbrel {

// Path of a file named by the package (settings file, FWName, skin image) inside folder, whose
// trailing separator is optional. Packages are made on systems where '\' separates folders
// and letter case does not matter, so '\' and '/' both separate and each part of the name
// that has no exact match is matched with ASCII letters in any case; of several such matches
// the one first in byte order wins. When a part matches nothing, the rest of the name is kept
// as written, so the returned path then names no file.
std::string FindPackageFile(const std::string& folder, const std::string& name);

}  // namespace fimbrel
