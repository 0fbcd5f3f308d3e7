/*
 * Converts between stored 0-255 colours and Qt's floating-point screen colours; screen colours are
 * always opaque, and the way back passes each component through storedComponent.
 */
#pragma once

#include <QColor>

#include "View/KeyboardVIew/control/ColorValues.h"

// Conversions between stored colours (0-255 components) and screen colours (0-1, alpha 1).
namespace lightcolor {

inline QColor screenColor(const RgbColor& colour) {
    // E.g. 255 gives 1.0, and 128 gives about 0.502.
    constexpr float kScale = 255.0f;
    return QColor::fromRgbF(static_cast<float>(colour.r) / kScale, static_cast<float>(colour.g) / kScale,
                            static_cast<float>(colour.b) / kScale, 1.0f);
}

inline RgbColor storedColor(const QColor& colour) {
    return {storedComponent(colour.redF()), storedComponent(colour.greenF()),
            storedComponent(colour.blueF())};
}

}  // namespace lightcolor
