#pragma once
// Geometry of the upgrade window in client coordinates. Rectangles are QRects (inclusive right and
// bottom), so a span "from x = a to x = b" has left() == a and left() + width() == b.
#include <QRect>
#include <QSize>

namespace fimbrel::layout {

constexpr int kStartButtonTop = 215;
constexpr int kExitButtonTop = 3;
constexpr int kExitButtonRightMargin = 10;
constexpr int kProgressLeft = 30;
constexpr int kProgressTop = 125;
constexpr int kProgressHeight = 38;
constexpr int kProgressSideMargins = 2 * kProgressLeft;
constexpr int kProgressSteps = 400;  // displayed progress is counted in quarter percent
constexpr int kTitleLeft = 36;
constexpr int kTitleTop = 0;
constexpr int kTitleRight = 236;
constexpr int kTitleBottom = 30;
constexpr int kStatusSideMargin = 50;
constexpr int kStatusTop = 85;
constexpr int kStatusBottom = 115;

// Horizontally centred, image sized; empty for an empty image.
QRect startButtonRect(int clientWidth, QSize image);
// Top right corner, image sized; empty for an empty image.
QRect exitButtonRect(int clientWidth, QSize image);
// Width grows with displayed (0..400, clamped) over clientWidth - 60 pixels.
QRect progressBarRect(int clientWidth, int displayed);
QRect titleRect();
QRect statusRect(int clientWidth);

}  // namespace fimbrel::layout
