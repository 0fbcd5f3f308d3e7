#pragma once

// The time a quit asked by a signal leaves the download in progress. Once it has run out, every
// transfer to the keyboard is refused and counted as lost, so that download ends at once, stays
// recorded as unfinished, and is sent again at the next start. Process-wide.

#include <chrono>

inline constexpr std::chrono::milliseconds kQuitGraceTime{2000};

// Starts the grace time; a later call keeps the first start. Async-signal-safe.
void startQuitGrace() noexcept;
// True once a started grace time has run out.
bool quitGraceOver() noexcept;
