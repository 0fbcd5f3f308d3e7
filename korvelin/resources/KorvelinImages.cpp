/*
 * Draws the program's bitmaps in code with QPainter: the keyboard layout with its key legends, the
 * home view's device miniature, the page button tiles and the tray icon, and it passes lighting
 * names to lightingImage. korvelinImage maps a resource name to one of these drawers through
 * drawImage and caches each result, so repeated requests for a name reuse the first drawing. Key
 * geometry comes from buildKeyboardKeyList, whose rectangles use a bottom-left origin and are
 * flipped into image coordinates before drawing.
 */
#include "resources/KorvelinImages.h"

#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

#include "Catalogue/KeyCode.h"
#include "Catalogue/KeyListBuilder.h"
#include "View/KeyboardVIew/control/LabelFit.h"
#include "resources/LightImages.h"

namespace {

// kOrange fills highlighted page tiles and the tray icon body, and draws the cross on the
// disconnected miniature.
const QColor kOrange(202, 81, 0);
const QColor kBodyDark(34, 36, 41);
const QColor kBodyLight(58, 61, 69);
const QColor kKeyEdge(20, 21, 24);
const QColor kIconNormal(170, 174, 182);
const QColor kIconBackground(40, 42, 48);

// Size of the home view's miniature. The keyboard body inside it is the full layout picture scaled
// by 0.48.
constexpr int kDevicePictureWidth = 420;
constexpr int kDevicePictureHeight = 190;
constexpr int kTrayIconSize = 64;

// Key rectangle in image coordinates (origin top-left) from a catalogue rectangle (origin
// bottom-left of a picture of the given height).
QRectF flipped(const KeyRect& r, double pictureHeight) {
    // Example: a key at y 10 with height 20 in a picture 100 high gets top 100 - 10 - 20 = 70.
    return QRectF(r.x, pictureHeight - r.y - r.height, r.width, r.height);
}

// Drawn at kKeyboardPictureWidth by kKeyboardPictureHeight, the same space keyboardLegends uses,
// so each legend lands on its key.
QImage keyboardLayoutImage() {
    QImage image(kKeyboardPictureWidth, kKeyboardPictureHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient body(0, 0, 0, kKeyboardPictureHeight);
    body.setColorAt(0.0, kBodyLight);
    body.setColorAt(1.0, kBodyDark);
    p.setPen(QPen(QColor(90, 94, 104), 1.0));
    p.setBrush(body);
    // Inset by half a pixel so the one-pixel outline falls on whole pixels and is not clipped at
    // the image edge.
    p.drawRoundedRect(QRectF(0.5, 0.5, kKeyboardPictureWidth - 1.0, kKeyboardPictureHeight - 1.0), 10,
                      10);

    const auto keys = buildKeyboardKeyList();
    // Dark rims just outside each key, then the key areas cut out so the colour views below
    // the picture show through.
    p.setPen(Qt::NoPen);
    p.setBrush(kKeyEdge);
    for (const auto& key : keys) {
        // Each rim is the key grown by 1 px on every side. After the clearing pass only a thin
        // ring of it stays visible.
        p.drawRoundedRect(flipped(key.rect, kKeyboardPictureHeight).adjusted(-1, -1, 1, 1), 3, 3);
    }
    // Clear mode ignores the brush colour and makes covered pixels fully transparent. SourceOver
    // is restored before the legends, which would otherwise erase instead of draw.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setBrush(Qt::black);
    for (const auto& key : keys) {
        p.drawRoundedRect(flipped(key.rect, kKeyboardPictureHeight), 2.5, 2.5);
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // Legends over the transparent key areas.
    p.setPen(Qt::black);
    // Legends come from keyboardLegends, so their texts and fonts match what its other callers
    // get.
    for (const KeyLegend& legend : keyboardLegends()) {
        p.setFont(legend.font);
        p.drawText(legend.area, kLegendFlags, legend.text);
    }
    return image;
}

}  // namespace

// Keys without an entry in the name map get no legend. The area is the flipped key shrunk by the
// inset constants, and the font is what labelfit::fitted returns for that area between the largest
// and smallest pixel sizes.
std::vector<KeyLegend> keyboardLegends() {
    std::vector<KeyLegend> legends;
    const auto& names = KB_108K_SuperKeyNameMap();
    for (const auto& key : buildKeyboardKeyList()) {
        const KeyNameEntry* entry = findKeyName(names, key.keyname);
        if (entry == nullptr) {
            continue;
        }
        KeyLegend legend;
        legend.text = QString::fromStdString(entry->full_name);
        legend.area = flipped(key.rect, kKeyboardPictureHeight)
                          .adjusted(kKeyLegendInsetLeft, kKeyLegendInsetTop, -kKeyLegendInsetRight,
                                    -kKeyLegendInsetBottom);
        legend.font = labelfit::fitted(QFont(), legend.area, kLegendFlags, legend.text,
                                       kLegendLargestPixelSize, kLegendSmallestPixelSize);
        legends.push_back(legend);
    }
    return legends;
}

namespace {

// Miniature keyboard for the home view: the catalogue's keys scaled into a tilted body.
QImage devicePicture(bool connected) {
    QImage image(kDevicePictureWidth, kDevicePictureHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The body is centred horizontally and placed 18 px down, which leaves room for the cable
    // drawn above it.
    const double scale = 0.48;
    const double bodyW = kKeyboardPictureWidth * scale;
    const double bodyH = kKeyboardPictureHeight * scale;
    const QPointF origin((kDevicePictureWidth - bodyW) / 2.0, 18);

    // Shadow.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    // The shadow starts 2 px above the body's bottom edge and is 20 px narrower, centred under it.
    p.drawEllipse(QRectF(origin.x() + 10, origin.y() + bodyH - 2, bodyW - 20, 26));

    QLinearGradient body(0, origin.y(), 0, origin.y() + bodyH);
    body.setColorAt(0.0, connected ? QColor(70, 74, 84) : QColor(120, 120, 124));
    body.setColorAt(1.0, connected ? QColor(28, 30, 34) : QColor(88, 88, 92));
    p.setBrush(body);
    p.setPen(QPen(connected ? QColor(110, 114, 124) : QColor(140, 140, 144), 1.2));
    p.drawRoundedRect(QRectF(origin, QSizeF(bodyW, bodyH)), 8, 8);

    const auto keys = buildKeyboardKeyList();
    const auto& codes = KB_108K_SuperKeyCodeMap();
    p.setPen(Qt::NoPen);
    // Connected, each key gets a glow in its catalogue colour at alpha 70, 1.2 px larger than the
    // cap, then a dark cap with a lightened strip. Disconnected, keys are plain grey.
    for (const auto& key : keys) {
        const QRectF r = flipped(key.rect, kKeyboardPictureHeight);
        const QRectF scaled(origin.x() + r.x() * scale, origin.y() + r.y() * scale, r.width() * scale,
                            r.height() * scale);
        QColor cap(150, 150, 154);
        if (connected) {
            const KeyCodeEntry* entry = findKeyCode(codes, key.keycode);
            // Keys missing from the code map fall back to light grey.
            cap = entry ? QColor(entry->rgb_r, entry->rgb_g, entry->rgb_b) : QColor(200, 200, 200);
            p.setBrush(QColor(cap.red(), cap.green(), cap.blue(), 70));
            p.drawRoundedRect(scaled.adjusted(-1.2, -1.2, 1.2, 1.2), 2, 2);
            cap = cap.lighter(115);
        }
        p.setBrush(connected ? QColor(24, 25, 28) : QColor(104, 104, 108));
        p.drawRoundedRect(scaled, 1.6, 1.6);
        p.setBrush(cap);
        // The coloured strip is 1.2 px high near the cap's bottom edge, inset 1 px on each side.
        p.drawRect(QRectF(scaled.left() + 1, scaled.bottom() - 1.6, scaled.width() - 2, 1.2));
    }

    // Cable: plugged in, or cut with a small gap when there is no keyboard.
    const double cableX = origin.x() + bodyW / 2.0;
    QPen cable(connected ? QColor(80, 84, 92) : QColor(130, 130, 134), 3.0, Qt::SolidLine, Qt::RoundCap);
    p.setPen(cable);
    // The cable runs from the body's top edge up to y 4.
    p.drawLine(QPointF(cableX, origin.y()), QPointF(cableX, 4));
    if (!connected) {
        p.setPen(QPen(kOrange, 2.4, Qt::SolidLine, Qt::RoundCap));
        // The cross sits 26 px right of the cable near the top. A connected keyboard gets a green
        // dot near the body's top-right corner instead.
        const QPointF c(cableX + 26, 10);
        p.drawLine(c + QPointF(-6, -6), c + QPointF(6, 6));
        p.drawLine(c + QPointF(-6, 6), c + QPointF(6, -6));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 200, 90));
        p.drawEllipse(QPointF(origin.x() + bodyW - 14, origin.y() + 9), 3, 3);
    }
    return image;
}

// Page button icons: a 60 x 60 tile with a glyph; the highlighted tile is orange.
void drawGlyph(QPainter& p, const QString& page, const QColor& ink) {
    // Glyph coordinates assume a tile centred at (30, 30). A page name not handled here draws
    // nothing.
    const QPen pen(ink, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (page == QLatin1String("home")) {
        QPainterPath roof;
        roof.moveTo(16, 30);
        roof.lineTo(30, 17);
        roof.lineTo(44, 30);
        p.drawPath(roof);
        p.drawRect(QRectF(20, 29, 20, 15));
        p.drawRect(QRectF(27, 35, 6, 9));
    } else if (page == QLatin1String("customkey")) {
        p.drawRoundedRect(QRectF(15, 17, 30, 26), 4, 4);
        p.drawRoundedRect(QRectF(20, 21, 20, 14), 2, 2);
        QFont f;
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(20, 21, 20, 14), Qt::AlignCenter, QStringLiteral("K"));
    } else if (page == QLatin1String("macro")) {
        p.drawEllipse(QPointF(30, 30), 13, 13);
        p.setBrush(ink);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(30, 30), 5.5, 5.5);
    } else if (page == QLatin1String("light")) {
        p.drawEllipse(QPointF(30, 30), 6.5, 6.5);
        for (int i = 0; i < 8; ++i) {
            // Eight rays, one every 45 degrees (pi / 4), running from radius 10 to 14.
            const double a = i * 3.14159265358979 / 4.0;
            p.drawLine(QPointF(30 + 10 * std::cos(a), 30 + 10 * std::sin(a)),
                       QPointF(30 + 14 * std::cos(a), 30 + 14 * std::sin(a)));
        }
    } else if (page == QLatin1String("userlight")) {
        p.setPen(Qt::NoPen);
        const QColor cells[] = {QColor(255, 60, 60), QColor(255, 200, 0), QColor(60, 220, 90),
                                QColor(60, 150, 255)};
        for (int i = 0; i < 4; ++i) {
            // The cells keep fixed colours. They are darkened only when the ink is kIconNormal,
            // which is the unhighlighted tile.
            QColor c = ink == kIconNormal ? cells[i].darker(130) : cells[i];
            p.setBrush(c);
            p.drawRoundedRect(QRectF(17 + (i % 2) * 14, 17 + (i / 2) * 14, 12, 12), 2, 2);
        }
    } else if (page == QLatin1String("config")) {
        p.drawEllipse(QPointF(30, 30), 5, 5);
        p.drawEllipse(QPointF(30, 30), 11, 11);
        for (int i = 0; i < 8; ++i) {
            // Gear teeth run from the outer ring at radius 11 out to 15.
            const double a = i * 3.14159265358979 / 4.0;
            p.drawLine(QPointF(30 + 11 * std::cos(a), 30 + 11 * std::sin(a)),
                       QPointF(30 + 15 * std::cos(a), 30 + 15 * std::sin(a)));
        }
    }
}

QImage pageButtonImage(const QString& page, bool highlighted) {
    QImage image(kPageButtonImageSize, kPageButtonImageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(highlighted ? kOrange : kIconBackground);
    p.drawRect(QRectF(0, 0, kPageButtonImageSize, kPageButtonImageSize));
    // The highlighted tile also gets a 3 px white stripe along its left edge and white ink.
    if (highlighted) {
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawRect(QRectF(0, 0, 3, kPageButtonImageSize));
    }
    drawGlyph(p, page, highlighted ? QColor(Qt::white) : kIconNormal);
    return image;
}

QImage trayIcon() {
    QImage image(kTrayIconSize, kTrayIconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    // An orange body with a 3 by 6 grid of 6 by 5 keys at an 8 px pitch, and a space bar below
    // them.
    p.drawRoundedRect(QRectF(4, 16, 56, 34), 7, 7);
    p.setBrush(Qt::white);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 6; ++col) {
            p.drawRoundedRect(QRectF(9 + col * 8, 21 + row * 8, 6, 5), 1, 1);
        }
    }
    p.drawRoundedRect(QRectF(17, 44, 30, 3), 1, 1);
    return image;
}

QPixmap drawImage(const QString& name) {
    static const QString kPagePrefix = QStringLiteral("icon_menu_");
    static const QString kCheckSuffix = QStringLiteral("_check");
    if (name == QLatin1String("img_keyboard_layout")) {
        return QPixmap::fromImage(keyboardLayoutImage());
    }
    if (name == QLatin1String("singledevice_keyboard")) {
        return QPixmap::fromImage(devicePicture(true));
    }
    if (name == QLatin1String("singledevice_keyboard_none")) {
        return QPixmap::fromImage(devicePicture(false));
    }
    if (name == QLatin1String("Quorvane Z4-Bar")) {
        return QPixmap::fromImage(trayIcon());
    }
    // Lighting names are tried before the page prefix. Any name that no branch recognises yields a
    // null pixmap.
    if (QPixmap lighting = lightingImage(name); !lighting.isNull()) {
        return lighting;
    }
    // Example: "icon_menu_light_check" gives page "light", highlighted, and "icon_menu_light"
    // gives it unhighlighted. A page outside kPages falls through to the null pixmap.
    if (name.startsWith(kPagePrefix)) {
        QString page = name.mid(kPagePrefix.size());
        const bool highlighted = page.endsWith(kCheckSuffix);
        if (highlighted) {
            page.chop(kCheckSuffix.size());
        }
        static const QStringList kPages = {"home", "customkey", "macro", "light", "userlight", "config"};
        if (kPages.contains(page)) {
            return QPixmap::fromImage(pageButtonImage(page, highlighted));
        }
    }
    return {};
}

}  // namespace

QPixmap korvelinImage(const QString& name) {
    static QHash<QString, QPixmap> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        // A null result for an unknown name is cached as well, so that name is not looked up
        // again.
        it = cache.insert(name, drawImage(name));
    }
    return it.value();
}
