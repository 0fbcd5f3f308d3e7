/*
 * Paints the lighting pages' images on request: lightingImage maps a name to one of three
 * painters, each drawing with antialiasing onto a transparent image that becomes a pixmap. Every
 * call paints a fresh image and nothing is kept between calls. Sizes come from LightImages.h,
 * colours from the shared palette apart from the three greys here.
 */
#include "resources/LightImages.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "View/KeyboardVIew/control/Palette.h"

namespace {

const QColor kIconIdle(170, 174, 182);
const QColor kSwitchOffTrack(74, 78, 87);
const QColor kSwitchOffKnob(200, 203, 209);

// Cleared to transparent because a new QImage's pixels are not initialised, and only what is
// painted may show.
QImage blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage circleIcon(bool highlighted) {
    QImage image = blank(kListIconSize, kListIconSize);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // For the 14-pixel icon the ring is the 10 x 10 square at (2, 2). Highlighted, a white disc
    // half a pixel larger holds an orange dot inset by 3, which is 4 x 4 at (5, 5).
    const QRectF ring(2, 2, kListIconSize - 4, kListIconSize - 4);
    if (highlighted) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(ring.adjusted(-0.5, -0.5, 0.5, 0.5));
        p.setBrush(palette::highlightOrange());
        p.drawEllipse(ring.adjusted(3, 3, -3, -3));
    } else {
        p.setPen(QPen(kIconIdle, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ring);
    }
    return image;
}

QImage switchImage(bool on) {
    QImage image = blank(kSwitchImageWidth, kSwitchImageHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Half the height as corner radius turns the ends into semicircles: 13 for a 26-pixel switch.
    const qreal radius = kSwitchImageHeight / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? palette::highlightOrange() : kSwitchOffTrack);
    p.drawRoundedRect(QRectF(0, 0, kSwitchImageWidth, kSwitchImageHeight), radius, radius);
    const qreal knob = kSwitchImageHeight - 6.0;
    // The knob is a 20-pixel circle with a 3-pixel margin, at x = 52 - 3 - 20 = 29 when on and at
    // x = 3 when off.
    const qreal knobX = on ? kSwitchImageWidth - 3.0 - knob : 3.0;
    p.setBrush(on ? QColor(Qt::white) : kSwitchOffKnob);
    p.drawEllipse(QRectF(knobX, 3.0, knob, knob));
    return image;
}

// An arrow pointing up, drawn in a square of `size` and rotated by `degrees`.
QImage directionImage(qreal degrees, bool chosen) {
    const int size = kDirectionImageSize;
    QImage image = blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(chosen ? palette::highlightOrange() : palette::frame(), 1.0));
    p.setBrush(chosen ? palette::highlightOrange() : palette::controlSurface());
    // Inset by half a pixel so the 1-pixel frame lands on whole pixels rather than being cut at
    // the edge.
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), 5, 5);
    // Turns about the centre; with y pointing down, 90 degrees points the arrow right and 180
    // points it down.
    p.translate(size / 2.0, size / 2.0);
    p.rotate(degrees);
    QPainterPath arrow;
    arrow.moveTo(0, -9);
    arrow.lineTo(8, 0);
    arrow.lineTo(3, 0);
    arrow.lineTo(3, 9);
    arrow.lineTo(-3, 9);
    arrow.lineTo(-3, 0);
    arrow.lineTo(-8, 0);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(chosen ? QColor(Qt::white) : palette::text());
    p.drawPath(arrow);
    return image;
}

}  // namespace

QPixmap lightingImage(const QString& name) {
    static const QString kCheckSuffix = QStringLiteral("_check");
    if (name == QLatin1String("icon_circle_n") || name == QLatin1String("icon_circle_h")) {
        return QPixmap::fromImage(circleIcon(name.endsWith(QLatin1String("_h"))));
    }
    if (name == QLatin1String("img_switch_on") || name == QLatin1String("img_switch_off")) {
        return QPixmap::fromImage(switchImage(name.endsWith(QLatin1String("_on"))));
    }
    struct Direction {
        const char* name;
        qreal degrees;
    };
    static constexpr Direction kDirections[] = {
        {"image_up", 0}, {"image_right", 90}, {"image_bottom", 180}, {"image_left", 270}};
    // A trailing _check marks the chosen state and is cut off before the lookup: image_left_check
    // becomes image_left, chosen, turned 270 degrees.
    const bool chosen = name.endsWith(kCheckSuffix);
    const QString base = chosen ? name.left(name.size() - kCheckSuffix.size()) : name;
    for (const Direction& direction : kDirections) {
        if (base == QLatin1String(direction.name)) {
            return QPixmap::fromImage(directionImage(direction.degrees, chosen));
        }
    }
    return {};
}
