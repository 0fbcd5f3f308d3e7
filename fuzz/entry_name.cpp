// Sanitising of archive entry names: the path kept must stay below the folder it is joined to.

#include "FuzzSupport.h"
#include "ZipExtract.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    const std::string sanitised = fimbrel::SanitiseEntryName(name);
    // Sanitising must be idempotent: a second pass over its own output changes nothing.
    FUZZ_CHECK(fimbrel::SanitiseEntryName(sanitised) == sanitised);

    // Nothing means the name was refused, which leaves no path to check.
    const std::optional<std::string> path = fimbrel::SafeEntryPath(name);
    if (!path) return 0;
    FUZZ_CHECK(!path->empty());
    FUZZ_CHECK(path->find('\\') == std::string::npos);
    FUZZ_CHECK(path->front() != '/' && path->back() != '/');
    std::string_view rest = *path;
    // Walks the path one part at a time: "a/b" gives "a", then "b". An empty part, as in "a//b",
    // fails, and so do "." and "..".
    for (;;) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        FUZZ_CHECK(!part.empty() && part != "." && part != "..");
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return 0;
}
