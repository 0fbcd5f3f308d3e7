/*
 * Sets LC_ALL for the object's lifetime, then restores the earlier value or unsets it if there was
 * none; copying is deleted, so the restore happens once.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

// Sets LC_ALL, which names the desktop's language, for its lifetime.
class DesktopLocale {
public:
    explicit DesktopLocale(const char* locale) {
        if (const char* value = std::getenv("LC_ALL")) {
            saved_ = value;
        }
        setenv("LC_ALL", locale, 1);
    }
    ~DesktopLocale() {
        if (saved_) {
            setenv("LC_ALL", saved_->c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
    }
    DesktopLocale(const DesktopLocale&) = delete;
    DesktopLocale& operator=(const DesktopLocale&) = delete;

private:
    // Empty when LC_ALL was unset at construction.
    std::optional<std::string> saved_;
};

}  // namespace testsupport
