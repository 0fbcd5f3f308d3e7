#pragma once

#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "View/KeyboardVIew/control/ColorValues.h"

class NotificationCenter;
class QLabel;

// A number field of a lighting page (one colour component). It posts "controlTextDidChange"
// with {"tag": its tag, "text": its text} for every text the user types that is a whole number
// (lightcolor::isWholeNumber), at once; any other text waits until the user ends editing
// (Return, or the field loses the focus) and is posted then, unless the program has replaced it
// meanwhile. Texts set by the program post nothing, and ending an editing whose text was
// posted already posts nothing again. The page applies the colour-field rule
// (lightcolor::colorFieldValue) and writes the result back with setIntValue.
class ColorNumberField : public QLineEdit {
    Q_OBJECT

public:
    explicit ColorNumberField(int tag, QWidget* parent = nullptr, NotificationCenter* center = nullptr);

    int tag() const { return tag_; }
    // The field's integer value: the number its text starts with, clamped to 0-255 (0 for a
    // text that does not start with a number, such as an empty field).
    int intValue() const;
    void setIntValue(int value);

private:
    void postText();

    NotificationCenter* center_;
    int tag_;
    // The last text that was posted or set by the program; ending an editing posts only a
    // text that differs from it.
    QString settledText_;
};

// The three component fields R, G, B of a lighting page in a row, each after its letter; the
// fields carry the tags firstTag, firstTag + 1, firstTag + 2.
class ColorRgbFields : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLabelWidth = 16;
    static constexpr int kFieldWidth = 52;
    static constexpr int kFieldHeight = 26;
    static constexpr int kGroupGap = 14;
    static constexpr int kWidth = 3 * (kLabelWidth + kFieldWidth) + 2 * kGroupGap;
    static constexpr int kHeight = kFieldHeight;

    ColorRgbFields(int firstTag, QWidget* parent = nullptr, NotificationCenter* center = nullptr);

    // Field 0 (R), 1 (G) or 2 (B); nullptr for another index.
    ColorNumberField* field(int component) const;
    ColorNumberField* red() const { return field(0); }
    ColorNumberField* green() const { return field(1); }
    ColorNumberField* blue() const { return field(2); }

    // Shows a colour's components; posts nothing.
    void setColor(const lightcolor::RgbColor& colour);
    lightcolor::RgbColor color() const;
    void setFieldsEnabled(bool enable);

private:
    QList<QPointer<ColorNumberField>> fields_;
    QList<QPointer<QLabel>> labels_;
};
