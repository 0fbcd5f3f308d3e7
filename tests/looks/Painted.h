#pragma once

// Reading colours back from a rendered window: the background and the text colour painted in
// an area, and the contrast ratio between two colours as the readability guidelines define it
// (1:1 to 21:1).

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace painted {

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
inline double luminance(const QColor& colour) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) +
           0.0722 * linear(colour.blue());
}

inline double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Colours of one area of a rendered image. `background` is the colour most pixels have; `text`
// is the colour of the pixel ranked kInkPixels-th in contrast from the background: the full
// colour of the glyphs' strokes, with a stray pixel or two of another colour (an edge, a
// corner) left out. Without pixels other than the background, `text` is invalid.
struct Colours {
    QColor background;
    QColor text;
    double ratio() const { return text.isValid() ? contrast(text, background) : 0.0; }
};

// Pixels that may lie beyond the text's colour in contrast.
inline constexpr std::size_t kInkPixels = 3;

inline Colours measure(const QImage& image, const QRect& area) {
    std::map<QRgb, int> counts;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            ++counts[image.pixel(x, y) | 0xff000000u];
        }
    }
    Colours found;
    if (counts.empty()) {
        return found;
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    found.background = QColor::fromRgb(most->first);
    // Colours by falling contrast; the kInkPixels-th pixel along them gives the text's colour.
    std::vector<std::pair<double, QRgb>> ranked;
    for (const auto& [rgb, count] : counts) {
        if (rgb != most->first) {
            ranked.emplace_back(contrast(QColor::fromRgb(rgb), found.background), rgb);
        }
    }
    std::sort(ranked.begin(), ranked.end(), std::greater<>());
    std::size_t passed = 0;
    for (const auto& [ratio, rgb] : ranked) {
        passed += static_cast<std::size_t>(counts[rgb]);
        found.text = QColor::fromRgb(rgb);
        if (passed >= kInkPixels) {
            break;
        }
    }
    return found;
}

}  // namespace painted
