/*
 * Line edits for one colour component post controlTextDidChange with their tag and text through a
 * notification center. settledText_ holds the last text that was posted or set by the program, so
 * ending an edit posts only a changed text. ColorRgbFields places three of these fields at fixed
 * positions behind R, G and B labels, and reads and writes a lightcolor::RgbColor through them.
 */
#include "View/KeyboardVIew/control/ColorNumberField.h"
#include "View/KeyboardVIew/control/AccessibleText.h"

#include <QLabel>
#include <QVariantMap>

#include "Helper/NotificationCenter.h"
#include "View/KeyboardVIew/control/NotificationNames.h"
#include "View/KeyboardVIew/control/Palette.h"

namespace {
// Accessible names of the three fields: red, green, blue.
constexpr int kTextRed = 1021;
// Enough for "-255" and a few stray characters; the rule handles anything longer anyway.
constexpr int kMaxLength = 6;
const QString kComponentLetters[] = {QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B")};

QString fieldStyle() {
    return QStringLiteral(
               "QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 3px;"
               " padding: 0 4px; selection-background-color: %4; }"
               "QLineEdit:focus { border-color: %4; }"
               "QLineEdit:disabled { color: %5; background: %6; }")
        .arg(palette::controlSurface().name(), palette::text().name(), palette::frame().name(),
             palette::highlightOrange().name(), palette::disabledText().name(),
             palette::pageBackground().name());
}
// The letters lie on whatever background the fields are placed on.
QString labelStyle(const QColor& colour) {
    return QStringLiteral("color: %1; background: transparent;").arg(colour.name());
}
}  // namespace

ColorNumberField::ColorNumberField(int tag, QWidget* parent, NotificationCenter* center)
    : QLineEdit(parent),
      center_(center != nullptr ? center : &NotificationCenter::defaultCenter()),
      tag_(tag) {
    setMaxLength(kMaxLength);
    setAlignment(Qt::AlignCenter);
    // An empty field counts as 0.
    setPlaceholderText(QStringLiteral("0"));
    setStyleSheet(fieldStyle());
    // textEdited fires only for the user's typing, never for setText, so texts set by the program
    // post nothing.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& typed) {
        if (lightcolor::isWholeNumber(typed.toStdString())) {
            postText();
        }
    });
    // Example: typing "12" posts at once and settles "12", so Return then posts nothing; typing
    // "1a" posts nothing until Return or focus loss, which posts "1a".
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (text() != settledText_) {
            postText();
        }
    });
}

void ColorNumberField::postText() {
    // The receiver may replace the text (setIntValue), which then becomes the settled one.
    settledText_ = text();
    center_->post(notify::kControlTextDidChange,
                  QVariantMap{{QStringLiteral("tag"), tag_}, {QStringLiteral("text"), settledText_}});
}

int ColorNumberField::intValue() const { return lightcolor::leadingComponent(text().toStdString()); }

void ColorNumberField::setIntValue(int value) {
    // settledText_ is updated with the shown text, so a following editingFinished with this text
    // posts nothing.
    settledText_ = QString::number(value);
    setText(settledText_);
}

ColorRgbFields::ColorRgbFields(int firstTag, QWidget* parent, NotificationCenter* center)
    : QWidget(parent) {
    // kWidth is 3 × (16 + 52) + 2 × 14 = 232 px.
    setFixedSize(kWidth, kHeight);
    int x = 0;
    for (int component = 0; component < 3; ++component) {
        auto* label = new QLabel(kComponentLetters[component], this);
        label->setGeometry(x, 0, kLabelWidth, kFieldHeight);
        label->setStyleSheet(labelStyle(palette::text()));
        labels_.append(label);
        auto* field = new ColorNumberField(firstTag + component, this, center);
        field->setGeometry(x + kLabelWidth, 0, kFieldWidth, kFieldHeight);
        // The accessible name keys are 1021, 1022 and 1023 for R, G and B.
        setAccessibleText(field, kTextRed + component);
        fields_.append(field);
        // Groups start at x = 0, 82 and 164; the last field ends at 164 + 16 + 52 = 232, which
        // equals kWidth.
        x += kLabelWidth + kFieldWidth + kGroupGap;
    }
}

ColorNumberField* ColorRgbFields::field(int component) const {
    // The constructor fills three fields, so valid indexes are 0 to 2.
    if (component < 0 || component >= fields_.size()) {
        return nullptr;
    }
    return fields_[component];
}

void ColorRgbFields::setColor(const lightcolor::RgbColor& colour) {
    red()->setIntValue(colour.r);
    green()->setIntValue(colour.g);
    blue()->setIntValue(colour.b);
}

lightcolor::RgbColor ColorRgbFields::color() const {
    return {red()->intValue(), green()->intValue(), blue()->intValue()};
}

void ColorRgbFields::setFieldsEnabled(bool enable) {
    for (const auto& field : fields_) {
        field->setEnabled(enable);
    }
    for (const auto& label : labels_) {
        // The labels stay enabled, and their colour comes only from the style sheet, so they are
        // restyled to show the enabled state.
        label->setStyleSheet(labelStyle(enable ? palette::text() : palette::disabledText()));
    }
}
