/*
 * Builds and drives the lighting page: a framed effect list, the keyboard picture, and a parameter
 * column with colour, a random-colour switch, brightness and speed sliders, direction buttons and
 * light sleep radios that stay hidden. Choosing a row runs setBacklightMode, which hands the
 * choice to the lighting model; when a record comes back, showRecord and showParameters set every
 * control from the effect's parameter group. Brightness, speed and direction edits go through
 * editLightRecord, which reads the current mode's settings, applies one change and hands it back,
 * restoring the controls from the unchanged copy when that fails. Slider moves are kept as pending
 * values and merged by a zero-interval single-shot timer, and flushSliderEdits runs before the
 * shown effect changes. markingStoredEffect_ marks selections the page makes itself, so they count
 * as chosen by the program rather than the user.
 */
#include "View/KeyboardVIew/KeyboardViewLight.h"

#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include <iterator>
#include <utility>

#include "Catalogue/LightEffects.h"
#include "Core/KeyboardCore.h"
#include "View/KeyboardVIew/DataSource/LightTableItemView.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewText.h"
#include "View/KeyboardVIew/control/AccessibleText.h"
#include "View/KeyboardVIew/control/ColorNumberField.h"
#include "View/KeyboardVIew/control/ColorPanel.h"
#include "View/KeyboardVIew/control/ColorPresetBar.h"
#include "View/KeyboardVIew/control/ImageButton.h"
#include "View/KeyboardVIew/control/KeyboardLightView.h"
#include "View/KeyboardVIew/control/Palette.h"
#include "resources/KorvelinImages.h"
#include "resources/LightImages.h"

// Lighting page: building, the effect list, effects, brightness, speed, direction, light sleep
// and texts.

namespace {

using Group = KeyboardViewLight::ParameterGroup;

// What each effect of the list (lightEffectNames(), same order) offers.
constexpr Group kEffectGroups[] = {
    Group::singleColour, Group::moving, Group::moving,      Group::moving,     Group::moving,
    Group::multicolour,  Group::moving, Group::multicolour, Group::moving,     Group::vertical,
    Group::horizontal,   Group::moving, Group::moving,      Group::moving,     Group::moving,
    Group::horizontal,   Group::moving, Group::horizontal,  Group::horizontal, Group::off,
};
// parameterGroup reads this table by the effect's position in lightEffectNames(). The assert only
// checks that the counts match, not the order, so reordering that list means reordering this table
// by hand.
static_assert(std::size(kEffectGroups) == kLightEffectCount);

// Row keys of light_mode_datas.
const QString kRowIconNormal = QStringLiteral("icon_n");
const QString kRowIconHover = QStringLiteral("icon_h");
// Also the column that PageListTable shows, since the constructor passes this key to the table.
const QString kRowText = QStringLiteral("text");
// Holds the lighting mode as qlonglong; loadStoredMode and setBacklightMode read it back with
// toLongLong.
const QString kRowMode = QStringLiteral("mode");

// Text keys.
constexpr int kTextRandomColor = 530;
constexpr int kTextKeyboardLighting = 1007;
constexpr int kTextLightingEffects = 1020;
// makeDirection adds the slot, plus 2 for up and down: left (slot 0) gets 1024, right (slot 1)
// 1025, up (slot 0) 1026 and down (slot 1) 1027.
constexpr int kTextDirectionFirst = 1024;  // left, right, up, down
constexpr int kTextBrightness = 531;
constexpr int kTextSpeed = 532;
constexpr int kTextLightSleepTime = 535;
constexpr int kTextLightSleepFirst = 536;  // 536-539: types 0-3

// The sliders show the low four bits of the stored values.
constexpr int kSliderBits = 0x0F;

// Geometry, in points, top-left origin.
constexpr int kPageHeight = KeyboardPage::kPageHeight;
constexpr int kListBoxX = 10;
constexpr int kListBoxY = 10;
constexpr int kListBoxWidth = 190;
constexpr int kListBoxHeight = 540;
constexpr int kListInset = 10;  // list rows start this far inside the box, top and bottom
constexpr int kPictureX = 210;
constexpr int kPictureBottom = 260;  // distance of the picture's lower edge from the page's
constexpr int kInfoBoxX = 210;
constexpr int kInfoBoxY = 312;
constexpr int kInfoBoxWidth = 800;
constexpr int kInfoBoxHeight = 238;
// Colour column.
constexpr int kColorX = 236;
constexpr int kPresetsY = 366;
constexpr int kFieldsY = 450;
// Divider between the colour column and the parameter column.
constexpr int kDividerX = 596;
// Parameter column: labels, then controls, rows from kRowsY.
constexpr int kLabelX = 624;
constexpr int kLabelWidth = 150;
constexpr int kControlX = 780;
constexpr int kSliderWidth = 170;
// 780 + 170 + 10 = 960, so the value label spans 960 to 988, inside the info box's right edge at
// 1010.
constexpr int kValueX = kControlX + kSliderWidth + 10;
constexpr int kValueWidth = 28;
constexpr int kRowHeight = 26;
constexpr int kRowsY = 336;
// The four parameter rows start at 336, 384, 432 and 480: random colour, brightness, speed and
// direction.
constexpr int kRowPitch = 48;
constexpr int kDirectionGap = 10;
// Light sleep controls (hidden): one row under the parameters.
constexpr int kSleepRowY = kRowsY + 4 * kRowPitch;
constexpr int kSleepRadioWidth = 18;
// Each sleep option takes 18 + 58 = 76 points, so types 0-3 start at x 780, 856, 932 and 1008.
constexpr int kSleepOptionWidth = 58;

// A disabled label takes the disabled text colour, so setSpeedSlider's setEnabled(false) greys the
// speed label and its value along with the slider.
QString labelStyle() {
    return QStringLiteral(
               "QLabel { color: %1; background: transparent; }"
               "QLabel:disabled { color: %2; }")
        .arg(palette::text().name(), palette::disabledText().name());
}

// One rounded frame style, shared by the effect-list box and the info box.
QString boxStyle() {
    return QStringLiteral("QFrame { background: %1; border: 1px solid %2; border-radius: 6px; }")
        .arg(palette::windowBackground().name(), palette::frame().name());
}

// The filled part of the groove is orange. When the slider is disabled, both the filled part and
// the handle turn the disabled colour, which is how singleColour and off effects show speed as
// unused.
QString sliderStyle() {
    return QStringLiteral(
               "QSlider { background: transparent; }"
               "QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
               "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
               "QSlider::handle:horizontal { width: 14px; height: 14px; margin: -5px 0;"
               " border-radius: 7px; background: %3; border: 2px solid %2; }"
               "QSlider::sub-page:horizontal:disabled { background: %4; }"
               "QSlider::handle:horizontal:disabled { background: %4; border-color: %4; }")
        .arg(palette::frame().name(), palette::highlightOrange().name(), palette::text().name(),
             palette::disabledText().name());
}

// Maps a direction tag to its image name and adds "_check" when chosen, e.g. (kDirectionTagLeft,
// true) gives "image_left_check". Every tag other than up, right and left, including down, falls
// to "image_bottom".
QString directionImageName(int tag, bool chosen) {
    QString name;
    switch (tag) {
    case KeyboardViewLight::kDirectionTagUp: name = QStringLiteral("image_up"); break;
    case KeyboardViewLight::kDirectionTagRight: name = QStringLiteral("image_right"); break;
    case KeyboardViewLight::kDirectionTagLeft: name = QStringLiteral("image_left"); break;
    default: name = QStringLiteral("image_bottom"); break;
    }
    return chosen ? name + QStringLiteral("_check") : name;
}

// Does nothing for a null button; otherwise the same name serves as the button's key and as the
// lookup in korvelinImage.
void showImage(ImageButton* button, const QString& name) {
    if (button != nullptr) {
        button->setImage(name, korvelinImage(name));
    }
}

}  // namespace

// The frames are created before the table and picture because in Qt a later-created sibling is
// drawn above an earlier one, which keeps the boxes behind their contents.
KeyboardViewLight::KeyboardViewLight(const PageContext& context, QWidget* view)
    : KeyboardPage(context, view) {
    lightlist_area_box = new QFrame(view);
    lightlist_area_box->setObjectName(QStringLiteral("lightlist_area_box"));
    lightlist_area_box->setStyleSheet(boxStyle());
    lightlist_area_box->setGeometry(kListBoxX, kListBoxY, kListBoxWidth, kListBoxHeight);

    light_mode_table = new PageListTable(listid::kLightMode, kRowText, view);
    setAccessibleText(light_mode_table, kTextLightingEffects);
    // The table sits one point inside the box on each side so the box border stays visible, and
    // kListInset in from top and bottom: y 20, height 520.
    light_mode_table->setGeometry(kListBoxX + 1, kListBoxY + kListInset, kListBoxWidth - 2,
                                  kListBoxHeight - 2 * kListInset);
    // The delegate draws each row, using korvelinImage to look up its images.
    LightTableItemDelegate::install(*light_mode_table, &korvelinImage);
    // A click on the marked effect chooses it again: it is shown, stored and sent.
    connect(light_mode_table, &PageListTable::selectedRowClicked, this,
            [this] { setBacklightMode(light_mode_table->selectedRow()); });

    lightinfo_area_box = new QFrame(view);
    lightinfo_area_box->setObjectName(QStringLiteral("lightinfo_area_box"));
    lightinfo_area_box->setStyleSheet(boxStyle());
    lightinfo_area_box->setGeometry(kInfoBoxX, kInfoBoxY, kInfoBoxWidth, kInfoBoxHeight);

    light_keyboardctrl = new KeyboardLightView(view);
    light_keyboardctrl->setObjectName(QStringLiteral("light_keyboardctrl"));
    setAccessibleText(light_keyboardctrl, kTextKeyboardLighting);
    // The picture's lower edge ends 260 points above the page's bottom, whatever the picture's
    // height.
    light_keyboardctrl->setGeometry(kPictureX, kPageHeight - kPictureBottom - kKeyboardPictureHeight,
                                    kKeyboardPictureWidth, kKeyboardPictureHeight);

    buildControls();
    labelControls();

    // With a zero interval, the timeout fires once the event loop is free. Each slider move
    // restarts the timer, so only the latest pending values reach flushSliderEdits.
    sliderTimer_.setSingleShot(true);
    sliderTimer_.setInterval(0);
    connect(&sliderTimer_, &QTimer::timeout, this, &KeyboardViewLight::flushSliderEdits);
}

KeyboardViewLight::~KeyboardViewLight() = default;

void KeyboardViewLight::buildControls() {
    QWidget* page = view();
    auto* divider = new QFrame(page);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(palette::frame().name()));
    // One point wide, inset 20 points top and bottom inside the info box: y 332, height 198.
    divider->setGeometry(kDividerX, kInfoBoxY + 20, 1, kInfoBoxHeight - 40);

    // Colour: the swatch and presets (tags 100-114), then the R/G/B fields (361-363).
    light_color_presets = new ColorPresetBar(kColorButtonTag, page, &context().center);
    light_color_presets->setObjectName(QStringLiteral("light_btn_color"));
    light_color_presets->move(kColorX, kPresetsY);
    // The R/G/B fields use tags 361-363 from kColorFieldTagRed; both controls get the shared
    // context's center.
    light_edit_color = new ColorRgbFields(kColorFieldTagRed, page, &context().center);
    light_edit_color->setObjectName(QStringLiteral("light_edit_color"));
    light_edit_color->move(kColorX, kFieldsY);
    // The fields agree with the swatch from the start; the effects bring their own colours.
    showColour(light_color_presets->swatch()->btn_color());

    // Every label sits in the label column at row height; only y differs per row.
    const auto makeLabel = [&](const char* name, int y) {
        auto* label = new QLabel(page);
        label->setObjectName(QString::fromLatin1(name));
        label->setStyleSheet(labelStyle());
        label->setGeometry(kLabelX, y, kLabelWidth, kRowHeight);
        return label;
    };
    // `value` is a reference to the caller's member, so the created value label is stored straight
    // into light_value_brightness or light_value_speed.
    const auto makeSlider = [&](const char* name, const char* valueName, int y,
                                QPointer<QLabel>& value) {
        auto* slider = new QSlider(Qt::Horizontal, page);
        slider->setObjectName(QString::fromLatin1(name));
        // Steps of one, both for arrows and page keys, across 0 to kSliderMax, matching the four
        // bits showRecord shows.
        slider->setRange(0, kSliderMax);
        slider->setSingleStep(1);
        slider->setPageStep(1);
        slider->setStyleSheet(sliderStyle());
        slider->setGeometry(kControlX, y, kSliderWidth, kRowHeight);
        value = new QLabel(QStringLiteral("0"), page);
        value->setObjectName(QString::fromLatin1(valueName));
        value->setStyleSheet(labelStyle());
        value->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
        value->setGeometry(kValueX, y, kValueWidth, kRowHeight);
        // A whole drag is one step of the edit history.
        connect(slider, &QSlider::sliderPressed, this, [this] {
            // An open colour-panel step is closed first so the drag gets its own history group
            // rather than joining the colour edits.
            endColorPanelStep();
            core().history().beginGroup();
        });
        connect(slider, &QSlider::sliderReleased, this, [this] {
            // Flushes before endGroup because otherwise the zero-interval timer would fire after
            // the group closed, and the last dragged value would become a step of its own.
            flushSliderEdits();
            core().history().endGroup();
        });
        return slider;
    };

    // Random-colour switch.
    light_label_randomcolor = makeLabel("light_label_randomcolor", kRowsY);
    light_btn_randomcolor = new ImageButton(kSwitchOff, page);
    light_btn_randomcolor->setObjectName(QStringLiteral("light_btn_randomcolor"));
    light_btn_randomcolor->setGeometry(kControlX, kRowsY, kSwitchImageWidth, kSwitchImageHeight);
    // Sets the starting state to off, matching the kSwitchOff tag the button was built with.
    showRandomColorSwitch(false);
    connect(light_btn_randomcolor, &QPushButton::clicked, this,
            &KeyboardViewLight::light_button_randomcolor);
    // The labels name their controls for assistive technology, in the label's language.
    light_label_randomcolor->setBuddy(light_btn_randomcolor);

    // Brightness and speed.
    light_label_brightness = makeLabel("light_label_brightness", kRowsY + kRowPitch);
    light_slider_brightness_ctrl = makeSlider("light_slider_brightness", "light_value_brightness",
                                              kRowsY + kRowPitch, light_value_brightness);
    connect(light_slider_brightness_ctrl, &QSlider::valueChanged, this,
            &KeyboardViewLight::light_slider_brightness);
    light_label_speed = makeLabel("light_label_speed", kRowsY + 2 * kRowPitch);
    light_slider_speed_ctrl =
        makeSlider("light_slider_speed", "light_value_speed", kRowsY + 2 * kRowPitch, light_value_speed);
    connect(light_slider_speed_ctrl, &QSlider::valueChanged, this,
            &KeyboardViewLight::light_slider_speed);
    light_label_brightness->setBuddy(light_slider_brightness_ctrl);
    light_label_speed->setBuddy(light_slider_speed_ctrl);

    // Direction: up and down share the places of left and right; only one pair is shown.
    const int directionY = kRowsY + 3 * kRowPitch - (kDirectionImageSize - kRowHeight) / 2;
    const auto makeDirection = [&](const char* name, int tag, int slot) {
        auto* button = new ImageButton(tag, page);
        button->setObjectName(QString::fromLatin1(name));
        // Slot 0 starts at 780 and slot 1 one image plus 10 points to the right.
        button->setGeometry(kControlX + slot * (kDirectionImageSize + kDirectionGap), directionY,
                            kDirectionImageSize, kDirectionImageSize);
        showImage(button, directionImageName(tag, false));
        setAccessibleText(button, kTextDirectionFirst + slot +
                                      (tag == kDirectionTagUp || tag == kDirectionTagDown ? 2 : 0));
        // Hidden until showParameters shows the pair for a vertical or horizontal effect.
        button->hide();
        connect(button, &QPushButton::clicked, this, [this, tag] { light_button_direction(tag); });
        return button;
    };
    light_direction_left = makeDirection("light_direction_left", kDirectionTagLeft, 0);
    light_direction_right = makeDirection("light_direction_right", kDirectionTagRight, 1);
    light_direction_top = makeDirection("light_direction_top", kDirectionTagUp, 0);
    light_direction_bottom = makeDirection("light_direction_bottom", kDirectionTagDown, 1);

    // Light sleep time: built, labelled below, and hidden for good.
    light_label_lightsleeptime = makeLabel("light_label_lightsleeptime", kSleepRowY);
    for (int type = 0; type < kLightSleepTypes; ++type) {
        const int x = kControlX + type * (kSleepRadioWidth + kSleepOptionWidth);
        auto* radio = new QRadioButton(page);
        radio->setObjectName(QStringLiteral("light_radio_lightsleep%1").arg(type));
        // The radios do not uncheck each other on their own; showLightSleepTime clears all four
        // and then checks one.
        radio->setAutoExclusive(false);
        radio->setGeometry(x, kSleepRowY, kSleepRadioWidth, kRowHeight);
        const int tag = kLightSleepTagFirst + type;
        // The click passes the tag (500-503), which light_button_lightsleeptime turns back into a
        // type.
        connect(radio, &QRadioButton::clicked, this, [this, tag] { light_button_lightsleeptime(tag); });
        auto* label = new QLabel(page);
        label->setObjectName(QStringLiteral("light_label_lightsleep%1").arg(type));
        label->setGeometry(x + kSleepRadioWidth, kSleepRowY, kSleepOptionWidth, kRowHeight);
        label->setStyleSheet(QStringLiteral("color: white;"));
        light_radio_lightsleep.append(radio);
        light_label_lightsleep.append(label);
    }
    light_label_lightsleeptime->hide();
    for (int type = 0; type < kLightSleepTypes; ++type) {
        light_radio_lightsleep[type]->hide();
        light_label_lightsleep[type]->hide();
    }
}

// Also rerun by applyLanguage, so the labels follow a language change.
void KeyboardViewLight::labelControls() {
    light_label_randomcolor->setText(uiText(kTextRandomColor));
    light_label_brightness->setText(uiText(kTextBrightness));
    light_label_speed->setText(uiText(kTextSpeed));
    light_label_lightsleeptime->setText(uiText(kTextLightSleepTime));
    for (int type = 0; type < kLightSleepTypes; ++type) {
        light_label_lightsleep[type]->setText(uiText(kTextLightSleepFirst + type));
    }
}

// The effect table is the page's only list.
QList<PageListTable*> KeyboardViewLight::lists() const { return {light_mode_table.data()}; }

void KeyboardViewLight::buttonClicked() { lighting().send(korvelin::ChosenBy::user); }

// Leaving the page or having it covered both close the shared colour panel, so it does not outlive
// the page's view.
void KeyboardViewLight::leave() { closeColorPanel(); }

void KeyboardViewLight::covered() { closeColorPanel(); }

void KeyboardViewLight::closeColorPanel() { ColorPanel::closeShared(view()); }

// Rows are rebuilt first because their texts come from uiText; the stored effect is then marked
// again on the new rows, and the labels and light sleep radios follow.
void KeyboardViewLight::applyLanguage() {
    initLightTableData();
    loadLightModeData();
    labelControls();
    showLightSleepTime(core().system().lightSleep());
}

// Linear search over the effect names; the index of the match picks kEffectGroups. For example,
// the first effect gives singleColour and the last gives off. A mode no row offers gives nullopt,
// and showRecord then leaves the effect's controls as they were.
std::optional<KeyboardViewLight::ParameterGroup> KeyboardViewLight::parameterGroup(std::int64_t mode) {
    const auto effects = lightEffectNames();
    for (std::size_t i = 0; i < effects.size(); ++i) {
        if (effects[i].mode == mode) {
            return kEffectGroups[i];
        }
    }
    return std::nullopt;
}

// ---- Building and the effect list ----

void KeyboardViewLight::initLightKBLayout() {
    // Without the picture widget, only the keyboard maps are set.
    if (light_keyboardctrl != nullptr) {
        buildLightPicture(*light_keyboardctrl, korvelinImage(QStringLiteral("img_keyboard_layout")));
    } else {
        setCurrentKeyboardMaps();
    }
}

// One row per entry of lightEffectNames(), in the order kEffectGroups relies on; every row has the
// same icons, its translated text and its mode.
void KeyboardViewLight::initLightTableData() {
    light_mode_datas.clear();
    for (const LightEffectName& row : lightEffectNames()) {
        light_mode_datas.append(QVariantMap{{kRowIconNormal, QStringLiteral("icon_circle_n")},
                                            {kRowIconHover, QStringLiteral("icon_circle_h")},
                                            {kRowText, uiText(row.textKey)},
                                            {kRowMode, static_cast<qlonglong>(row.mode)}});
    }
    light_mode_table->reloadData(light_mode_datas);
}

int KeyboardViewLight::loadStoredMode() {
    // Missing records are restored only while the store is open, and a failure to store them is
    // reported.
    if (core().storeOpen() && lighting().restoreMissingRecords() == korvelin::EditResult::notStored) {
        host().showNotStored();
    }
    // Returns the first row whose mode equals the stored effect, e.g. 2 when it matches the third
    // row; it returns -1 when no row matches, and currentLightMode is set either way.
    currentLightMode = lighting().selectedEffect();
    for (int row = 0; row < light_mode_datas.size(); ++row) {
        if (light_mode_datas[row].value(kRowMode).toLongLong() == currentLightMode) {
            return row;
        }
    }
    return -1;
}

void KeyboardViewLight::loadLightModeData() {
    const int row = loadStoredMode();
    if (row >= 0) {
        // std::exchange keeps the earlier flag and restores it afterwards, so a nested call does
        // not clear a flag set by its caller. A selection change made here reaches
        // setBacklightMode as the program's choice.
        const bool marking = std::exchange(markingStoredEffect_, true);
        setLightModeTableSelect(row);
        markingStoredEffect_ = marking;
    }
}

void KeyboardViewLight::showStoredEffect() {
    const bool marking = std::exchange(markingStoredEffect_, true);
    const int row = loadStoredMode();
    // Three cases: no row matches, a different row is selected, or the right row is already
    // selected. In the last case no selection change fires, so setBacklightMode is called directly
    // to still show and send it.
    if (row < 0) {
        // An effect no row offers: no row may claim to be it; the keyboard still gets it.
        setLightModeTableSelect(-1);
        lighting().send(korvelin::ChosenBy::program);
    } else if (light_mode_table->selectedRow() != row) {
        setLightModeTableSelect(row);  // the selection change shows and sends it
    } else {
        setBacklightMode(row);
    }
    markingStoredEffect_ = marking;
}

void KeyboardViewLight::markStoredEffect() {
    // Pending slider values are flushed before loadStoredMode changes currentLightMode, so they
    // land on the record of the effect shown until now.
    flushSliderEdits();
    closeColorPanel();
    const int row = loadStoredMode();
    {
        // Blocking the table's signals keeps the selection change from running setBacklightMode,
        // so nothing is stored or sent here.
        const QSignalBlocker quiet(light_mode_table);
        setLightModeTableSelect(row);
    }
    if (const std::optional<korvelin::LightingSettings> record = lighting().settings(currentLightMode)) {
        showRecord(*record);
    }
}

void KeyboardViewLight::setLightModeTableSelect(int selectIndex) {
    // The rows draw their selection from the list's selected row.
    light_mode_table->selectRowIndex(selectIndex);
    light_mode_table->viewport()->update();
}

void KeyboardViewLight::setBacklightMode(int index) {
    // Also turns away -1, which loadStoredMode and an empty selection can produce.
    if (index < 0 || index >= light_mode_datas.size()) {
        return;
    }
    // Slider values still waiting belong to the effect shown until now.
    flushSliderEdits();
    closeColorPanel();
    const std::int64_t mode = light_mode_datas[index].value(kRowMode).toLongLong();
    // Selections the page makes while marking the stored effect count as the program's, and every
    // other selection counts as the user's.
    const korvelin::ChosenBy chosenBy = markingStoredEffect_ ? korvelin::ChosenBy::program
                                                             : korvelin::ChosenBy::user;
    const korvelin::EditResult result = lighting().selectEffect(mode, chosenBy);
    // When storing is not possible, the earlier effect stays current, and currentLightMode is not
    // changed.
    if (result == korvelin::EditResult::notStored && core().storeOpen()) {
        // The stored effect stays chosen: its row is marked again without choosing it anew.
        host().showNotStored();
        const QSignalBlocker quiet(light_mode_table);
        setLightModeTableSelect(loadStoredMode());
        return;
    }
    // Set for every other result as well, including invalid, so later edits target the newly
    // chosen mode.
    currentLightMode = mode;
    if (result != korvelin::EditResult::done) {
        // No record to show (or no store): the controls keep what they show.
        return;
    }
    if (const std::optional<korvelin::LightingSettings> record = lighting().settings(mode)) {
        showRecord(*record);
    }
}

void KeyboardViewLight::showRecord(const korvelin::LightingSettings& record) {
    setSliderValue(light_slider_brightness_ctrl, light_value_brightness,
                   record.brightness & kSliderBits);
    if (const std::optional<ParameterGroup> group = parameterGroup(currentLightMode)) {
        showParameters(*group, record);
    }
}

void KeyboardViewLight::showParameters(ParameterGroup group, const korvelin::LightingSettings& record) {
    // Masked like brightness: a stored 0x23 shows as 3.
    const int speed = record.speed & kSliderBits;
    // The colour controls always show the effect's own colour, greyed when it is not in use, so
    // that a later edit of one component keeps the other two.
    showRecordColour(record);
    switch (group) {
    // Shows brightness 0 and black keys on screen only; setSliderValue blocks the slider's signal,
    // so the stored brightness is unchanged.
    case ParameterGroup::off:
        enableColorButton(false);
        setRandomColorSwitchEnabled(false);
        showRandomColorSwitch(false);
        light_keyboardctrl->setAllKeyColor(Qt::black);
        setSpeedSlider(false, 0);
        setSliderValue(light_slider_brightness_ctrl, light_value_brightness, 0);
        setDirectionButtonsShown(false, false);
        return;
    // Colour input is disabled but the random-colour switch stays usable; the picture shows the
    // colourful layout and speed applies.
    case ParameterGroup::multicolour:
        enableColorButton(false);
        setRandomColorSwitchEnabled(true);
        showRandomColorSwitch(false);
        loadColorfulLight(*light_keyboardctrl);
        setSpeedSlider(true, speed);
        setDirectionButtonsShown(false, false);
        return;
    case ParameterGroup::singleColour:
    case ParameterGroup::moving:
    case ParameterGroup::vertical:
    case ParameterGroup::horizontal: break;
    }
    // Only the four single-colour groups reach this point; the speed slider is greyed at 0 only
    // for singleColour.
    showSingleColourParameters(record);
    setSpeedSlider(group != ParameterGroup::singleColour,
                   group == ParameterGroup::singleColour ? 0 : speed);
    setDirectionButtonsShown(group == ParameterGroup::vertical, group == ParameterGroup::horizontal);
    if (group == ParameterGroup::vertical) {
        // Only kDirectionDown marks down; any other stored value marks up. Likewise below, only
        // kDirectionRight marks right and anything else marks left.
        const bool down = record.direction == kDirectionDown;
        showImage(light_direction_top, directionImageName(kDirectionTagUp, !down));
        showImage(light_direction_bottom, directionImageName(kDirectionTagDown, down));
    } else if (group == ParameterGroup::horizontal) {
        const bool right = record.direction == kDirectionRight;
        showImage(light_direction_right, directionImageName(kDirectionTagRight, right));
        showImage(light_direction_left, directionImageName(kDirectionTagLeft, !right));
    }
}

void KeyboardViewLight::setSliderValue(QSlider* slider, QLabel* valueLabel, int value) {
    // The blocker keeps valueChanged from reaching light_slider_brightness or light_slider_speed,
    // so no pending edit is created. The label reads the value back from the slider, so an
    // out-of-range value shows as the slider clamped it.
    const QSignalBlocker quiet(slider);
    slider->setValue(value);
    valueLabel->setText(QString::number(slider->value()));
}

void KeyboardViewLight::setSpeedSlider(bool enabled, int value) {
    // Label and value are enabled together with the slider so they grey out under the disabled
    // styles.
    light_slider_speed_ctrl->setEnabled(enabled);
    light_label_speed->setEnabled(enabled);
    light_value_speed->setEnabled(enabled);
    setSliderValue(light_slider_speed_ctrl, light_value_speed, value);
}

void KeyboardViewLight::setDirectionButtonsShown(bool vertical, bool horizontal) {
    // Each pair is shown or hidden as a unit; showParameters never asks for both pairs at once.
    light_direction_top->setVisible(vertical);
    light_direction_bottom->setVisible(vertical);
    light_direction_left->setVisible(horizontal);
    light_direction_right->setVisible(horizontal);
}

// ---- Parameter edits ----

void KeyboardViewLight::editLightRecord(const std::function<void(korvelin::LightingSettings&)>& change) {
    // Edits that come from a colour-panel pick keep that panel's history step open; every other
    // edit ends it first.
    if (!pickingFromPanel_) {
        endColorPanelStep();
    }
    std::optional<korvelin::LightingSettings> record = lighting().settings(currentLightMode);
    if (!record) {
        return;
    }
    // A copy taken before `change` runs, so a failed store can show the values as they were.
    const korvelin::LightingSettings stored = *record;
    change(*record);
    // Only done keeps the new values on screen; notStored also reports, and both notStored and
    // invalid fall through to the restore.
    switch (lighting().change(currentLightMode, *record)) {
    case korvelin::EditResult::done: return;
    case korvelin::EditResult::notStored: host().showNotStored(); break;
    case korvelin::EditResult::invalid: break;
    }
    showRecord(stored);  // the controls show the stored values again
}

void KeyboardViewLight::backlightBrightnessChange(int value) {
    editLightRecord([value](korvelin::LightingSettings& record) { record.brightness = value; });
}

void KeyboardViewLight::backlightSpeedChange(int value) {
    editLightRecord([value](korvelin::LightingSettings& record) { record.speed = value; });
}

void KeyboardViewLight::backlightDirection(int type) {
    editLightRecord([this, type](korvelin::LightingSettings& record) {
        // The images change inside the edit, before the store; if the store fails,
        // showRecord(stored) redraws the stored direction.
        showDirection(type);
        record.direction = type;
    });
}

void KeyboardViewLight::showDirection(int type) {
    // Left and right redraw only the horizontal pair, and up and down only the vertical pair; any
    // other value changes nothing.
    switch (type) {
    case kDirectionLeft:
    case kDirectionRight:
        showImage(light_direction_right,
                  directionImageName(kDirectionTagRight, type == kDirectionRight));
        showImage(light_direction_left, directionImageName(kDirectionTagLeft, type == kDirectionLeft));
        break;
    case kDirectionUp:
    case kDirectionDown:
        showImage(light_direction_top, directionImageName(kDirectionTagUp, type == kDirectionUp));
        showImage(light_direction_bottom, directionImageName(kDirectionTagDown, type == kDirectionDown));
        break;
    default: break;
    }
}

// ---- Interface actions ----

void KeyboardViewLight::light_button_direction(int tag) {
    // Maps each button tag to the direction stored in the record; unknown tags do nothing.
    switch (tag) {
    case kDirectionTagUp: backlightDirection(kDirectionUp); break;
    case kDirectionTagRight: backlightDirection(kDirectionRight); break;
    case kDirectionTagLeft: backlightDirection(kDirectionLeft); break;
    case kDirectionTagDown: backlightDirection(kDirectionDown); break;
    default: break;
    }
}

void KeyboardViewLight::light_slider_brightness(int value) {
    // The number updates at once while the edit waits. Restarting the timer drops the earlier
    // pending value in favour of this one.
    light_value_brightness->setText(QString::number(value));
    pendingBrightness_ = value;
    sliderTimer_.start();
}

void KeyboardViewLight::light_slider_speed(int value) {
    light_value_speed->setText(QString::number(value));
    pendingSpeed_ = value;
    sliderTimer_.start();
}

void KeyboardViewLight::flushSliderEdits() {
    // Stopping the timer first keeps a later timeout from running the same edits again.
    sliderTimer_.stop();
    // Each pending value is emptied before its edit runs, so it is applied once; brightness goes
    // before speed.
    if (const std::optional<int> value = std::exchange(pendingBrightness_, std::nullopt)) {
        backlightBrightnessChange(*value);
    }
    if (const std::optional<int> value = std::exchange(pendingSpeed_, std::nullopt)) {
        backlightSpeedChange(*value);
    }
}

// ---- Light sleep time ----

void KeyboardViewLight::light_button_lightsleeptime(int tag) {
    // Tag 502 gives type 2; tags outside 500-503 are ignored.
    const int type = tag - kLightSleepTagFirst;
    if (type >= 0 && type < kLightSleepTypes) {
        backlightSleepTime(type);
    }
}

void KeyboardViewLight::backlightSleepTime(int type) {
    // The choice shows at once; if it cannot be stored while the store is open, the stored type is
    // shown again.
    showLightSleepTime(type);
    if (core().system().setLightSleep(type) == korvelin::EditResult::notStored && core().storeOpen()) {
        host().showNotStored();
        showLightSleepTime(core().system().lightSleep());
    }
}

void KeyboardViewLight::showLightSleepTime(int type) {
    // Every radio is cleared and every label reset to white, then the chosen type is checked and
    // its label turned orange; an out-of-range type leaves none marked.
    for (int i = 0; i < kLightSleepTypes; ++i) {
        light_radio_lightsleep[i]->setChecked(false);
        light_label_lightsleep[i]->setStyleSheet(QStringLiteral("color: white;"));
    }
    if (type < 0 || type >= kLightSleepTypes) {
        return;
    }
    light_radio_lightsleep[type]->setChecked(true);
    light_label_lightsleep[type]->setStyleSheet(
        QStringLiteral("color: %1;").arg(palette::highlightOrange().name()));
}
