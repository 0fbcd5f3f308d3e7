#pragma once

#include <QColor>
#include <QDebug>
#include <QLatin1StringView>
#include <QString>

#include <algorithm>
#include <iterator>

// Colours of the window, shared by every page and widget.
namespace palette {

// Highlight of hovered, selected and assigned keys, chosen rows and chosen buttons.
inline QColor highlightOrange() { return QColor(202, 81, 0); }
// Orange behind white text (a chosen list row, a hovered button): a shade darker than the
// highlight so that white text keeps a contrast above 4.5:1 (4.6:1).
inline QColor selectionOrange() { return QColor(198, 79, 0); }
// Hovered key without an assignment: a light tint of the highlight.
inline QColor hoverTint() { return QColor(250, 214, 188); }
// Hovered key with an assignment: a lighter highlight.
inline QColor highlightOrangeHover() { return QColor(222, 101, 20); }
// Text in the highlight's hue on the backgrounds (the chosen one of options shown as plain
// titles): light enough for 5.2:1 on pageBackground and 6:1 on windowBackground, where the
// highlight itself has 3.3:1.
inline QColor highlightText() { return QColor(240, 120, 40); }
// Ring of the selected key: stands out from white and orange keys alike.
inline QColor selectionRing() { return QColor(75, 165, 201); }
inline QColor selectionRingInner() { return QColor(0x1c, 0x1d, 0x21); }
// Focus ring: the focus colour outside, a dark line inside, each 2 px. The outer line has
// 3:1 and more on every background, dark control and orange key of the window (11:1 on
// windowBackground); the inner line has it on white and light keys (18:1 on white).
inline QColor focusRing() { return QColor(0xff, 0xd4, 0x3b); }
inline QColor focusRingInner() { return QColor(0x10, 0x10, 0x10); }
// Border of a hovered picker cell.
inline QColor hoverBorderBrown() { return QColor(180, 81, 0); }
// Unselected layer button.
inline QColor inactiveButtonGrey() { return QColor::fromRgbF(0.2, 0.2, 0.2); }
// Backgrounds: the window's content and a page.
inline QColor windowBackground() { return QColor(0x1c, 0x1d, 0x21); }
inline QColor pageBackground() { return QColor(0x26, 0x28, 0x2d); }
// Text on the backgrounds above (contrast above 4.5:1 on both).
inline QColor text() { return QColor(0xe6, 0xe6, 0xe6); }
// Text of a control that cannot be used (contrast above 4.5:1 on the page background).
inline QColor disabledText() { return QColor(0x9a, 0x9c, 0xa3); }
// Placeholder text of a field (contrast above 4.5:1 on the field background).
inline QColor placeholderText() { return QColor(0x9a, 0x9c, 0xa3); }
// Event tags, numbers and the names of a disabled list in the macro page's lists: 5.1:1 on a
// selected row, 7.0:1 on the list's own background.
inline QColor dimListText() { return QColor(0xa8, 0xab, 0xb2); }
// Frame of lists and fields.
inline QColor frame() { return QColor(0x3a, 0x3d, 0x44); }
// Surface of buttons and fields.
inline QColor controlSurface() { return QColor(0x33, 0x36, 0x3d); }
// A button under the pointer, pressed, and one that cannot be used (flat on its card).
inline QColor controlSurfaceHover() { return QColor(0x41, 0x45, 0x4e); }
inline QColor controlSurfacePressed() { return QColor(0x26, 0x28, 0x2d); }
inline QColor disabledControlSurface() { return QColor(0x2d, 0x30, 0x36); }
// Border of buttons and fields; also the edge of an alert and its information badge.
inline QColor controlBorder() { return QColor(0x45, 0x49, 0x52); }
// Inside of a text field, a combo box and its list, and a radio button's indicator.
inline QColor fieldBackground() { return QColor(0x1c, 0x1d, 0x21); }
// A card: a framed group of controls on a page.
inline QColor cardBackground() { return QColor(0x2d, 0x30, 0x36); }
// A list of the macro page.
inline QColor listBackground() { return QColor(0x1f, 0x21, 0x25); }
// A block of commands for the user to copy.
inline QColor commandBackground() { return QColor(0x2c, 0x2e, 0x34); }
// Secondary text (hints, explanations) on the backgrounds above (contrast above 8:1 on all).
inline QColor secondaryText() { return QColor(0xc8, 0xca, 0xd0); }
// A window over the main window (the custom-function window): a surface, frame and label text
// of its own (frame above 3:1 on the surface, texts above 4.5:1); its close button under the
// pointer.
inline QColor popupBackground() { return QColor(0x30, 0x32, 0x38); }
inline QColor popupFrame() { return QColor(0x80, 0x84, 0x8e); }
inline QColor popupText() { return QColor(0xd4, 0xd6, 0xdc); }
inline QColor popupCloseHover() { return QColor(0x4a, 0x4d, 0x55); }
// Text and frame of a message that something failed: 5.8:1 on the card background.
inline QColor failureText() { return QColor(255, 138, 128); }

// Style sheet of a panel (a QFrame grouping a list or controls of a page): the window's
// background, a frame-coloured border and rounded corners.
inline QString panelStyleSheet() {
    return QStringLiteral("QFrame { background: %1; border: 1px solid %2; border-radius: 6px; }")
        .arg(windowBackground().name(), frame().name());
}

// A style sheet in these colours: every "@name" in `sheet` stands for the colour of the function
// of that name above, written as #rrggbb (e.g. "QLabel { color: @text; }"). An unknown name is
// left as it stands and reported as a warning.
inline QString styleSheet(const char* sheet) {
    struct NamedColour {
        QLatin1StringView name;
        QColor (*colour)();
    };
    static const NamedColour kNamed[] = {
        {QLatin1StringView("highlightOrange"), &highlightOrange},
        {QLatin1StringView("highlightOrangeHover"), &highlightOrangeHover},
        {QLatin1StringView("selectionOrange"), &selectionOrange},
        {QLatin1StringView("highlightText"), &highlightText},
        {QLatin1StringView("windowBackground"), &windowBackground},
        {QLatin1StringView("pageBackground"), &pageBackground},
        {QLatin1StringView("text"), &text},
        {QLatin1StringView("disabledText"), &disabledText},
        {QLatin1StringView("frame"), &frame},
        {QLatin1StringView("controlSurface"), &controlSurface},
        {QLatin1StringView("controlSurfaceHover"), &controlSurfaceHover},
        {QLatin1StringView("controlSurfacePressed"), &controlSurfacePressed},
        {QLatin1StringView("disabledControlSurface"), &disabledControlSurface},
        {QLatin1StringView("controlBorder"), &controlBorder},
        {QLatin1StringView("fieldBackground"), &fieldBackground},
        {QLatin1StringView("cardBackground"), &cardBackground},
        {QLatin1StringView("listBackground"), &listBackground},
        {QLatin1StringView("commandBackground"), &commandBackground},
        {QLatin1StringView("secondaryText"), &secondaryText},
        {QLatin1StringView("popupBackground"), &popupBackground},
        {QLatin1StringView("popupFrame"), &popupFrame},
        {QLatin1StringView("popupText"), &popupText},
        {QLatin1StringView("popupCloseHover"), &popupCloseHover},
        {QLatin1StringView("failureText"), &failureText},
    };
    const QString source = QString::fromLatin1(sheet);
    QString result;
    result.reserve(source.size());
    for (qsizetype i = 0; i < source.size();) {
        if (source.at(i) != u'@') {
            result += source.at(i++);
            continue;
        }
        qsizetype end = i + 1;
        while (end < source.size() && source.at(end).isLetter()) {
            ++end;
        }
        const QStringView name = QStringView(source).sliced(i + 1, end - i - 1);
        const auto* found =
            std::find_if(std::begin(kNamed), std::end(kNamed),
                         [name](const NamedColour& named) { return named.name == name; });
        if (found != std::end(kNamed)) {
            result += found->colour().name();
        } else {
            qWarning() << "palette::styleSheet: no colour named" << name;
            result += QStringView(source).sliced(i, end - i);
        }
        i = end;
    }
    return result;
}

}  // namespace palette
