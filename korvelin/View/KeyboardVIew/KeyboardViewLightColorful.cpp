/*
 * Shows and edits the lighting colour of the current effect's record. A preset, a pick from the
 * shared colour panel or a value typed into the R/G/B fields all end in
 * setLightKeyboardCheckColor. That call sets the colour of all keys of light_keyboardctrl and
 * writes the stored form of the colour into the record through editLightRecord. The random-colour
 * switch keeps its state in the button's tag, and while it is on the colour inputs are disabled.
 * Panel picks are grouped into one history step per panel session through colorPanelSession_ and
 * colorPanelStep_.
 */
#include <QLabel>
#include <QPointer>

#include <utility>

#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/control/ColorNumberField.h"
#include "View/KeyboardVIew/control/ColorPanel.h"
#include "View/KeyboardVIew/control/ColorPresetBar.h"
#include "View/KeyboardVIew/control/ImageButton.h"
#include "View/KeyboardVIew/control/KeyboardLightView.h"
#include "View/KeyboardVIew/control/ScreenColor.h"
#include "resources/KorvelinImages.h"

// Lighting page: colour input (presets, the shared colour panel, the R/G/B fields), the
// random-colour switch and the picture's colours.

namespace {

// Packs the record's stored red, green and blue into the RgbColor that lightcolor::screenColor
// converts for display.
lightcolor::RgbColor recordColor(const korvelin::LightingSettings& record) {
    return {record.red, record.green, record.blue};
}

}  // namespace

// Maps a preset number, from 1 to lightcolor::kPresetCount as colorButtonAction passes it, to its
// on-screen colour.
QColor KeyboardViewLight::getColorValue(int index) {
    return lightcolor::screenColor(lightcolor::presetColor(index));
}

void KeyboardViewLight::showRandomColorSwitch(bool on) {
    const QString image = on ? QStringLiteral("img_switch_on") : QStringLiteral("img_switch_off");
    // The tag is the switch's state: lightRondomColorSwitch reads it back to decide which way to
    // flip.
    light_btn_randomcolor->setTag(on ? kSwitchOn : kSwitchOff);
    light_btn_randomcolor->setImage(image, korvelinImage(image));
}

void KeyboardViewLight::showRecordColour(const korvelin::LightingSettings& record) {
    showColour(lightcolor::screenColor(recordColor(record)));
}

// Updates both displays of the colour: the preset bar's swatch in screen form and the R/G/B fields
// in stored form. It writes nothing into the record.
void KeyboardViewLight::showColour(const QColor& colour) {
    light_color_presets->setSwatchColor(colour);
    light_edit_color->setColor(lightcolor::storedColor(colour));
}

void KeyboardViewLight::setRandomColorSwitchEnabled(bool enabled) {
    light_btn_randomcolor->setEnabled(enabled);
    light_label_randomcolor->setEnabled(enabled);
}

// Loads the colour controls from a record. With random colour the colour inputs are disabled and
// the keyboard shows the colourful preview; otherwise all keys show the record's colour.
void KeyboardViewLight::showSingleColourParameters(const korvelin::LightingSettings& record) {
    const bool random = record.randomColour;
    enableColorButton(!random);
    setRandomColorSwitchEnabled(true);
    showRandomColorSwitch(random);
    if (random) {
        loadColorfulLight(*light_keyboardctrl);
    } else {
        light_keyboardctrl->setAllKeyColor(lightcolor::screenColor(recordColor(record)));
    }
}

void KeyboardViewLight::enableColorButton(bool enable) {
    light_edit_color->setFieldsEnabled(enable);
    light_color_presets->setColorButtonsEnabled(enable);
}

// The one path by which a chosen colour reaches both the keyboard preview and the record. The
// record receives the stored form, so the screen colour is converted once here.
void KeyboardViewLight::setLightKeyboardCheckColor(const QColor& color) {
    light_keyboardctrl->setAllKeyColor(color);
    const lightcolor::RgbColor stored = lightcolor::storedColor(color);
    editLightRecord([&stored](korvelin::LightingSettings& record) {
        record.red = stored.r;
        record.green = stored.g;
        record.blue = stored.b;
    });
}

void KeyboardViewLight::light_button_randomcolor() { lightRondomColorSwitch(); }

// A tag of kSwitchOn turns the switch off and any other tag turns it on; the new state is both
// shown and written into the record.
void KeyboardViewLight::lightRondomColorSwitch() {
    const bool on = light_btn_randomcolor->tag() != kSwitchOn;
    showRandomColorSwitch(on);
    backlightColorModeStatus(on);
}

// The whole change runs inside editLightRecord's callback. Turning random off paints the keys with
// the record's colour and puts that colour back into the swatch and fields, so the re-enabled
// controls show what will be used. randomColour is written last, after the record's colour has
// been read.
void KeyboardViewLight::backlightColorModeStatus(bool status) {
    editLightRecord([this, status](korvelin::LightingSettings& record) {
        enableColorButton(!status);
        if (status) {
            loadColorfulLight(*light_keyboardctrl);
        } else {
            light_keyboardctrl->setAllKeyColor(lightcolor::screenColor(recordColor(record)));
            showRecordColour(record);
        }
        record.randomColour = status;
    });
}

void KeyboardViewLight::colorButtonAction(int tag) {
    // kColorButtonTag itself is the swatch, which opens the panel; higher tags are preset buttons.
    if (tag == kColorButtonTag) {
        // The swatch shows the effect's colour: Escape on the panel brings it back through
        // lightColorPanel. Opening ends an earlier session of the panel (and its step) first.
        ColorPanel::shared(*view()).open(
            light_color_presets->swatch()->btn_color(),
            [this](const QColor& colour) { lightColorPanel(colour); }, {},
            [page = QPointer<KeyboardViewLight>(this)] {
                // The QPointer becomes null if the page is destroyed before the panel closes, and
                // the close callback then does nothing.
                if (page != nullptr) {
                    page->colorPanelClosed();
                }
            });
        // From here on picks may open a history group; beginColorPanelStep checks this flag.
        colorPanelSession_ = true;
        return;
    }
    // Example: tag kColorButtonTag + 3 gives preset 3. Tags that give 0 or more than kPresetCount
    // are ignored.
    const int index = tag - kColorButtonTag;
    if (index < 1 || index > lightcolor::kPresetCount) {
        return;
    }
    const QColor colour = getColorValue(index);
    showColour(colour);
    setLightKeyboardCheckColor(colour);
}

void KeyboardViewLight::beginColorPanelStep() {
    // Only the first pick of a session opens a group; later picks join it until the panel closes.
    if (colorPanelSession_ && !colorPanelStep_) {
        // What an earlier event changed is a step before the panel's.
        core().history().endStep();
        core().history().beginGroup();
        colorPanelStep_ = true;
    }
}

void KeyboardViewLight::endColorPanelStep() {
    // std::exchange clears the flag and returns its old value, so the group is ended once even if
    // this runs again.
    if (std::exchange(colorPanelStep_, false)) {
        core().history().endGroup();
    }
}

void KeyboardViewLight::colorPanelClosed() {
    colorPanelSession_ = false;
    endColorPanelStep();
}

void KeyboardViewLight::lightColorPanel(const QColor& color) {
    beginColorPanelStep();
    // Code reached by the two calls below sees pickingFromPanel_ as true; it is reset right after
    // them.
    pickingFromPanel_ = true;
    showColour(color);
    setLightKeyboardCheckColor(color);
    pickingFromPanel_ = false;
}

// Other tags return at once, so field is never null past this switch.
void KeyboardViewLight::controlTextDidChange(int tag, const QString& text) {
    ColorNumberField* field = nullptr;
    switch (tag) {
    case kColorFieldTagRed: field = light_edit_color->red(); break;
    case kColorFieldTagGreen: field = light_edit_color->green(); break;
    case kColorFieldTagBlue: field = light_edit_color->blue(); break;
    default: return;
    }
    // colorFieldValue gives the value to use and whether it differs from the typed text. The field
    // is rewritten only in that case.
    const lightcolor::ColorFieldValue checked = lightcolor::colorFieldValue(text.toStdString());
    if (checked.replaced) {
        field->setIntValue(checked.value);
    }
    // Only the edited channel is passed; setLightRGBValue fills the other two from the fields.
    const int v = checked.value;
    switch (tag) {
    case kColorFieldTagRed: setLightRGBValue(v, 0, 0); break;
    case kColorFieldTagGreen: setLightRGBValue(0, v, 0); break;
    default: setLightRGBValue(0, 0, v); break;
    }
}

void KeyboardViewLight::setLightRGBValue(int r_value, int g_value, int b_value) {
    const lightcolor::RgbColor shown = light_edit_color->color();
    // A zero argument takes that channel from the fields. Example: setLightRGBValue(0, 120, 0)
    // with the fields showing 10, 120, 30 gives 10, 120, 30.
    const lightcolor::RgbColor colour{r_value != 0 ? r_value : shown.r, g_value != 0 ? g_value : shown.g,
                                      b_value != 0 ? b_value : shown.b};
    // The fields already show the colour (the one being typed in too); the swatch follows.
    light_color_presets->setSwatchColor(lightcolor::screenColor(colour));
    setLightKeyboardCheckColor(lightcolor::screenColor(colour));
}
