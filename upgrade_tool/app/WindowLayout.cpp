/*
 * Computes the window's rectangles from the client width, the image sizes and the fixed layout
 * constants.
 */
#include "WindowLayout.h"

#include <algorithm>

namespace fimbrel::layout {

QRect startButtonRect(int clientWidth, QSize image) {
    if (image.isEmpty()) return {};
    // Example: a client width of 400 and an image 120 wide give left 140; odd differences round
    // down.
    return {(clientWidth - image.width()) / 2, kStartButtonTop, image.width(), image.height()};
}

// Example: a client width of 400 and an image 30 wide give left 360, leaving 10 px to the right
// edge.
QRect exitButtonRect(int clientWidth, QSize image) {
    if (image.isEmpty()) return {};
    return {clientWidth - image.width() - kExitButtonRightMargin, kExitButtonTop, image.width(),
            image.height()};
}

QRect progressBarRect(int clientWidth, int displayed) {
    const int steps = std::clamp(displayed, 0, kProgressSteps);
    const int track = std::max(clientWidth - kProgressSideMargins, 0);
    // Example: a client width of 400 gives a 340 px track, and displayed 200 gives 340 × 200 / 400
    // = 170 px, rounded down.
    return {kProgressLeft, kProgressTop, track * steps / kProgressSteps, kProgressHeight};
}

QRect titleRect() { return {kTitleLeft, kTitleTop, kTitleRight - kTitleLeft, kTitleBottom - kTitleTop}; }

QRect statusRect(int clientWidth) {
    return {kStatusSideMargin, kStatusTop, std::max(clientWidth - 2 * kStatusSideMargin, 0),
            kStatusBottom - kStatusTop};
}

}  // namespace fimbrel::layout
