#include "SQLite/StoreLocation.h"

#include <cstdlib>
#include <string_view>

namespace {

constexpr std::string_view kAppIdentifier = "com.tessaro.korvelin";
constexpr std::string_view kDbFolder = "/db/";
constexpr std::string_view kHomeDataSuffix = "/.local/share";

std::string absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

}  // namespace

std::string storeDirectory() {
    std::string base = absoluteEnv("XDG_DATA_HOME");
    if (base.empty()) {
        const std::string home = absoluteEnv("HOME");
        if (home.empty()) {
            return {};
        }
        base = home + std::string(kHomeDataSuffix);
    }
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    if (base == "/") {
        base.clear();
    }
    return base + "/" + std::string(kAppIdentifier) + std::string(kDbFolder);
}
