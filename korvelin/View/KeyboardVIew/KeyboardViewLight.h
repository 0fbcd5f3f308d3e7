#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <optional>

#include "Core/LightingModel.h"
#include "View/KeyboardVIew/KeyboardPage.h"

class ColorPresetBar;
class ColorRgbFields;
class ImageButton;
class KeyboardLightView;
class PageListTable;
class QFrame;
class QLabel;
class QRadioButton;
class QSlider;

// The lighting page: the effect list, the lighting picture and the controls of the selected
// effect's colour, random-colour switch, brightness, speed and direction (and the light sleep
// time, whose controls are built but hidden). Every change is stored in the current profile's
// record of the selected effect and then sent as the lighting mode download.
//
// Implemented in KeyboardViewLight.cpp (building, the effect list, effects, brightness, speed,
// direction, light sleep, texts) and KeyboardViewLightColorful.cpp (colour input, the
// random-colour switch, the picture's colours).
class KeyboardViewLight : public KeyboardPage {
    Q_OBJECT

public:
    // What an effect offers (see setBacklightMode).
    enum class ParameterGroup { off, singleColour, moving, multicolour, vertical, horizontal };

    // Tags of the colour buttons (swatch; presets 1-14 follow) and of the R/G/B fields.
    static constexpr int kColorButtonTag = 100;
    static constexpr int kColorPresetLastTag = 114;
    static constexpr int kColorFieldTagRed = 361;
    static constexpr int kColorFieldTagGreen = 362;
    static constexpr int kColorFieldTagBlue = 363;
    // Tags of the direction buttons and the light sleep radio buttons (500-503: types 0-3).
    static constexpr int kDirectionTagUp = 200;
    static constexpr int kDirectionTagRight = 201;
    static constexpr int kDirectionTagLeft = 202;
    static constexpr int kDirectionTagDown = 203;
    static constexpr int kLightSleepTagFirst = 500;
    static constexpr int kLightSleepTypes = 4;
    // Directions stored in the record.
    static constexpr int kDirectionLeft = korvelin::LightingModel::kDirectionLeft;
    static constexpr int kDirectionRight = korvelin::LightingModel::kDirectionRight;
    static constexpr int kDirectionUp = korvelin::LightingModel::kDirectionUp;
    static constexpr int kDirectionDown = korvelin::LightingModel::kDirectionDown;
    // Random-colour switch states (its tag) and slider range.
    static constexpr int kSwitchOff = 0;
    static constexpr int kSwitchOn = 1;
    static constexpr int kSliderMax = korvelin::LightingModel::kLevelMax;

    KeyboardViewLight(const PageContext& context, QWidget* view);
    ~KeyboardViewLight() override;

    QList<PageListTable*> lists() const override;
    // Every click of the page's button sends the current lighting mode: the user has chosen
    // the effect.
    void buttonClicked() override;
    void leave() override;
    void covered() override;
    void applyLanguage() override;

    // The parameter group of a lighting mode; none for a mode no row offers.
    static std::optional<ParameterGroup> parameterGroup(std::int64_t mode);

    // ---- Building and the effect list ----
    void initLightKBLayout();
    void initLightTableData();
    // Marks the current profile's stored effect; a change of the marked row shows and sends it.
    void loadLightModeData();
    // After a profile change or reset: marks the current profile's stored effect and shows and
    // sends it, also when its row was already marked. Not a choice of the user.
    void showStoredEffect();
    // Marks the current profile's stored effect and shows its settings; nothing is sent (the
    // change was made and sent elsewhere).
    void markStoredEffect();
    void setLightModeTableSelect(int selectIndex);
    // Makes the effect of row `index` current: stores the choice, shows its parameters and
    // sends the lighting mode. Unless the page is marking the stored effect itself, the user
    // has chosen the effect.
    void setBacklightMode(int index);

    // ---- Parameter edits: each reads the record, changes it, stores it, sends when stored ----
    void setLightKeyboardCheckColor(const QColor& color);
    void lightRondomColorSwitch();
    void backlightColorModeStatus(bool status);
    void backlightBrightnessChange(int value);
    void backlightSpeedChange(int value);
    void backlightDirection(int type);

    // ---- Colour input ----
    void enableColorButton(bool enable);
    void setLightRGBValue(int r_value, int g_value, int b_value);
    void lightColorPanel(const QColor& color);
    static QColor getColorValue(int index);
    // A colour button of this page (tags 100-114) was clicked.
    void colorButtonAction(int tag);
    // A number field of this page (tags 361-363) was changed to `text` by the user.
    void controlTextDidChange(int tag, const QString& text);

    // ---- Light sleep time ----
    // Shows type 0-3 on the radio buttons, stores it and sends the system settings.
    void backlightSleepTime(int type);
    // Shows type 0-3 on the radio buttons (none for another value).
    void showLightSleepTime(int type);

    // ---- Interface actions ----
    void light_button_randomcolor();
    void light_button_direction(int tag);
    void light_button_lightsleeptime(int tag);
    // Slider moves are merged: the edit runs once the event loop is free, with the last
    // value, so a drag never queues downloads of values already passed.
    void light_slider_brightness(int value);
    void light_slider_speed(int value);
    // Runs the slider edits still waiting, at once.
    void flushSliderEdits();

    // Selected lighting mode of the current profile.
    std::int64_t currentLightMode = 0;
    QList<QVariantMap> light_mode_datas;

    // ---- Widgets (children of view()) ----
    QPointer<PageListTable> light_mode_table;
    QPointer<QFrame> lightlist_area_box;
    QPointer<QFrame> lightinfo_area_box;
    QPointer<KeyboardLightView> light_keyboardctrl;
    QPointer<QLabel> light_label_randomcolor;
    QPointer<ImageButton> light_btn_randomcolor;
    QPointer<QLabel> light_label_brightness;
    QPointer<QSlider> light_slider_brightness_ctrl;
    QPointer<QLabel> light_value_brightness;
    QPointer<QLabel> light_label_speed;
    QPointer<QSlider> light_slider_speed_ctrl;
    QPointer<QLabel> light_value_speed;
    QPointer<ColorPresetBar> light_color_presets;  // light_btn_color and light_btn_color1-14
    QPointer<ColorRgbFields> light_edit_color;     // light_edit_color_r, _g, _b
    QPointer<ImageButton> light_direction_top;
    QPointer<ImageButton> light_direction_left;
    QPointer<ImageButton> light_direction_right;
    QPointer<ImageButton> light_direction_bottom;
    QPointer<QLabel> light_label_lightsleeptime;
    QList<QPointer<QRadioButton>> light_radio_lightsleep;
    QList<QPointer<QLabel>> light_label_lightsleep;

private:
    korvelin::LightingModel& lighting() const { return core().lighting(); }
    void buildControls();
    void labelControls();
    // Reads the current profile's stored effect into currentLightMode; its row, or -1.
    int loadStoredMode();
    // The parameter-edit frame on the settings of currentLightMode: reads them (a failed read
    // ends the edit), lets `change` make its screen changes and set its values, and stores and
    // sends them; a change not stored shows the stored settings again.
    void editLightRecord(const std::function<void(korvelin::LightingSettings&)>& change);
    // Shows the parameters of `record` (an effect of `group`) on the controls and the picture.
    void showParameters(ParameterGroup group, const korvelin::LightingSettings& record);
    // Shows `record`, the current effect's, in the brightness slider and the effect's controls.
    void showRecord(const korvelin::LightingSettings& record);
    // The colour, random-colour switch and picture of a single-colour effect (every group but
    // off and multicolour).
    void showSingleColourParameters(const korvelin::LightingSettings& record);
    // The swatch and the R/G/B fields show the colour stored in `record`.
    void showRecordColour(const korvelin::LightingSettings& record);
    // The swatch and the R/G/B fields show `colour`.
    void showColour(const QColor& colour);
    // The switch's state (its tag) and image.
    void showRandomColorSwitch(bool on);
    void setRandomColorSwitchEnabled(bool enabled);
    void showDirection(int type);
    // Sets a slider and its value label without running its action.
    void setSliderValue(QSlider* slider, QLabel* valueLabel, int value);
    void setSpeedSlider(bool enabled, int value);
    void setDirectionButtonsShown(bool vertical, bool horizontal);
    void closeColorPanel();
    // The colours picked on the colour panel this page opened make one step of the edit
    // history, from the first pick until the panel's session ends; another edit of the page
    // in between ends that step and is a step of its own (the next pick begins a new one).
    void beginColorPanelStep();
    void endColorPanelStep();
    void colorPanelClosed();

    // True while the page marks the stored effect itself (not the user's choice).
    bool markingStoredEffect_ = false;
    // A session of the colour panel opened by this page is open; it holds a history group
    // open; a colour picked on it is being stored.
    bool colorPanelSession_ = false;
    bool colorPanelStep_ = false;
    bool pickingFromPanel_ = false;
    QTimer sliderTimer_;
    std::optional<int> pendingBrightness_;
    std::optional<int> pendingSpeed_;
};
