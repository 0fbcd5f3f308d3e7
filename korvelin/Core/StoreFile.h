#pragma once

namespace korvelin {

// The keyboard's configuration store, a file in the store directory (SQLite/StoreLocation.h).
// The window and the command line open the same file.
inline constexpr const char* kKeyboardStoreFile = "device_keyboard_81k_v2.sqlite3";

}  // namespace korvelin
