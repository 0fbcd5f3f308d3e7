#include "View/KeyboardVIew/KeyboardViewUserLight.h"

#include <QFrame>
#include <QPushButton>

#include <string>
#include <utility>
#include <vector>

#include "Catalogue/KeyCode.h"
#include "Core/KeyboardCore.h"
#include "Helper/CallBackFunctions.h"
#include "View/KeyboardVIew/DataSource/LightTableItemView.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/DefaultName.h"
#include "View/KeyboardVIew/KeyboardViewText.h"
#include "View/KeyboardVIew/control/AccessibleText.h"
#include "View/KeyboardVIew/control/AlertSheet.h"
#include "View/KeyboardVIew/control/ColorNumberField.h"
#include "View/KeyboardVIew/control/ColorPanel.h"
#include "View/KeyboardVIew/control/ColorPresetBar.h"
#include "View/KeyboardVIew/control/ColorValues.h"
#include "View/KeyboardVIew/control/FindKeyButton.h"
#include "View/KeyboardVIew/control/KeyboardUserLightView.h"
#include "View/KeyboardVIew/control/Palette.h"
#include "View/KeyboardVIew/control/ScreenColor.h"
#include "View/KeyboardVIew/control/UserLightItemView.h"
#include "resources/KorvelinImages.h"

// User lighting page: the scheme list, the picture with its marks, the colour input, Apply and
// Reset.

namespace {

// Page geometry in points, top-left origin of the 1020 x 560 page.
constexpr int kPageHeight = KeyboardPage::kPageHeight;
// The scheme list in its panel, the scheme buttons under it.
constexpr int kListBoxX = 10;
constexpr int kListBoxY = 10;
constexpr int kListBoxWidth = 190;
constexpr int kListBoxHeight = 240;
constexpr int kListInset = 10;  // list rows start this far inside the panel, top and bottom
constexpr int kSchemeButtonsY = 256;
constexpr int kSchemeButtonWidth = 58;
constexpr int kButtonGap = 8;
constexpr int kButtonHeight = 28;
// "Find key", under the scheme buttons.
constexpr int kFindKeyY = 292;
const char* const kFindKeyStyle =
    "QPushButton { background: @controlSurface; color: @text; border: none; border-radius: 4px; }"
    "QPushButton:hover { background: @controlSurfaceHover; }"
    "QPushButton:checked { background: @selectionOrange; color: white; }";
// The picture, and the colour panel under it: swatch and presets over the R/G/B fields at
// the left, Reset and Apply right of a divider.
constexpr int kPictureX = 210;
constexpr int kPictureBottom = 260;  // distance of the picture's lower edge from the page's
constexpr int kColorBoxX = 210;
constexpr int kColorBoxY = 312;
constexpr int kColorBoxWidth = 800;
constexpr int kColorBoxHeight = 238;
constexpr int kColorX = 236;
constexpr int kPresetsY = 366;
constexpr int kFieldsY = 450;
constexpr int kDividerX = 596;
constexpr int kDividerMargin = 20;
constexpr int kActionButtonWidth = 120;
constexpr int kActionButtonHeight = 36;
constexpr int kActionButtonGap = 16;

// Text keys.
constexpr int kTextReset = 560;
constexpr int kTextKeyboardKeys = 1006;
constexpr int kTextUserLightingSchemes = 1030;
constexpr int kTextAddScheme = 1031;
constexpr int kTextDeleteScheme = 1032;
constexpr int kTextRenameScheme = 1033;
constexpr int kTextApply = 561;
constexpr int kTextApplied = 779;
constexpr int kTextRestored = 780;
constexpr int kTextUserLight = 566;
constexpr int kTextAddUserLights = 567;
constexpr int kTextPaintNotApplied = 740;
constexpr int kTextApplyPaintQuestion = 741;

// Keys of a scheme list row.
const QString kRowLight = QStringLiteral("light");
const QString kRowName = QStringLiteral("name");

QString buttonStyle() {
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: none; border-radius: 4px; }"
               "QPushButton:hover { background: %3; }")
        .arg(palette::controlSurface().name(), palette::text().name(),
             palette::selectionOrange().name());
}

QColor keyColour(const korvelin::RgbColour& colour) {
    return lightcolor::screenColor({colour.red, colour.green, colour.blue});
}

// Every key's colour on the picture, by layout index.
std::vector<QColor> pictureColours(const KeyboardUserLightView& picture) {
    std::vector<QColor> colours;
    for (const KeyData& key : picture.kbKeyArrayHover()) {
        const auto index = static_cast<std::size_t>(key.index);
        if (index >= colours.size()) {
            colours.resize(index + 1);
        }
        colours[index] = picture.keyColor(key.index);
    }
    return colours;
}

// Gives the keys their colours from `colours` (by layout index); with `overBlackOnly` only the
// colours other than black are given, so black ones leave a key as it is.
void showColours(KeyboardUserLightView& picture, const std::vector<QColor>& colours,
                 bool overBlackOnly) {
    for (std::size_t index = 0; index < colours.size(); ++index) {
        KeyColorView* view = picture.keyColorView(static_cast<int>(index));
        const QColor& colour = colours[index];
        if (view != nullptr && colour.isValid() && !(overBlackOnly && colour == QColor(Qt::black))) {
            view->setBackgroundColor(colour);
        }
    }
}

// Painting carried over to a newly loaded scheme: painted keys keep their colours.
void paintOver(KeyboardUserLightView& picture, const std::vector<QColor>& carried) {
    showColours(picture, carried, true);
}

}  // namespace

KeyboardViewUserLight::KeyboardViewUserLight(const PageContext& context, QWidget* view)
    : KeyboardPage(context, view) {
    userlight_list_box = new QFrame(view);
    userlight_list_box->setObjectName(QStringLiteral("userlight_list_box"));
    userlight_list_box->setStyleSheet(palette::panelStyleSheet());
    userlight_list_box->setGeometry(kListBoxX, kListBoxY, kListBoxWidth, kListBoxHeight);
    userlight_table = new PageListTable(listid::kUserLightList, kRowName, view);
    setAccessibleText(userlight_table, kTextUserLightingSchemes);
    userlight_table->setGeometry(kListBoxX + 1, kListBoxY + kListInset, kListBoxWidth - 2,
                                 kListBoxHeight - 2 * kListInset);
    rowViews_ = LightTableItemDelegate::install(*userlight_table, &korvelinImage);

    userlight_color_box = new QFrame(view);
    userlight_color_box->setObjectName(QStringLiteral("userlight_color_box"));
    userlight_color_box->setStyleSheet(palette::panelStyleSheet());
    userlight_color_box->setGeometry(kColorBoxX, kColorBoxY, kColorBoxWidth, kColorBoxHeight);

    userlight_keyboardctrl = new KeyboardUserLightView(view);
    userlight_keyboardctrl->setObjectName(QStringLiteral("userlight_keyboardctrl"));
    setAccessibleText(userlight_keyboardctrl, kTextKeyboardKeys);
    userlight_btn_findkey = new FindKeyButton(view);
    userlight_btn_findkey->setGeometry(kListBoxX, kFindKeyY, kListBoxWidth, kButtonHeight);
    userlight_btn_findkey->setStyleSheet(palette::styleSheet(kFindKeyStyle));
    connect(userlight_btn_findkey, &FindKeyButton::keyPressed, this, [this](std::uint16_t usage) {
        if (const KeyCodeEntry* entry = findKeyCode(G_KB_SuperKeyCodeMap, usage)) {
            userlight_keyboardctrl->findKey(entry->layout_index);
        }
    });
    // The input monitor keeps the left Shift key's state.
    userlight_keyboardctrl->setShiftHeld([] { return shiftKeyStatus == kKeyPressed; });
    buildControls();
}

KeyboardViewUserLight::~KeyboardViewUserLight() = default;

QList<PageListTable*> KeyboardViewUserLight::lists() const { return {userlight_table.data()}; }

void KeyboardViewUserLight::buttonClicked() {
    // Without a scheme the user lighting would show whatever colours the keyboard holds.
    if (userlight_id < 1) {
        return;
    }
    (void)schemes().select(userlight_id, korvelin::ChosenBy::user);
}

void KeyboardViewUserLight::leave() { ColorPanel::closeShared(view()); }

void KeyboardViewUserLight::covered() { ColorPanel::closeShared(view()); }

void KeyboardViewUserLight::applyLanguage() {
    if (userlight_btn_findkey != nullptr) {
        userlight_btn_findkey->applyLanguage();
    }
    // Scheme names are shown as stored; only the buttons carry texts of the tables.
    userlight_btn_resetcolor->setText(uiText(kTextReset));
    userlight_btn_apply->setText(uiText(kTextApply));
}

void KeyboardViewUserLight::buildControls() {
    // Scheme buttons; edit, import and export have no function and stay hidden.
    struct SchemeButton {
        QPointer<QPushButton>* button;
        const char* name;
        int tag;
        const char* title;
    };
    const SchemeButton schemeButtons[] = {
        {&userlight_btn_add, "userlight_btn_add", kSchemeTagAdd, "+"},
        {&userlight_btn_del, "userlight_btn_del", kSchemeTagDelete, "\u2212"},
        {&userlight_btn_edit, "userlight_btn_edit", kSchemeTagEdit, "\u270E"},
        {&userlight_btn_import, "userlight_btn_import", 0, "\u2193"},
        {&userlight_btn_export, "userlight_btn_export", 0, "\u2191"},
    };
    int x = kListBoxX;
    for (const SchemeButton& b : schemeButtons) {
        auto* button = new QPushButton(QString::fromUtf8(b.title), view());
        button->setObjectName(QString::fromLatin1(b.name));
        button->setProperty("tag", b.tag);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(buttonStyle());
        button->setGeometry(x, kSchemeButtonsY, kSchemeButtonWidth, kButtonHeight);
        x += kSchemeButtonWidth + kButtonGap;
        connect(button, &QPushButton::clicked, this,
                [this, tag = b.tag] { userlight_button_profile(tag); });
        *b.button = button;
    }
    setToolTipText(userlight_btn_add, kTextAddScheme);
    setToolTipText(userlight_btn_del, kTextDeleteScheme);
    setToolTipText(userlight_btn_edit, kTextRenameScheme);
    userlight_btn_edit->hide();
    userlight_btn_import->hide();
    userlight_btn_export->hide();

    // Colour panel: swatch and presets over the R/G/B fields; Reset and Apply right of a
    // divider, centred in their part of the panel.
    userlight_colors = new ColorPresetBar(kColorSwatchTag, view(), &context().center);
    userlight_colors->setObjectName(QStringLiteral("userlight_colors"));
    userlight_colors->move(kColorX, kPresetsY);
    userlight_edit_color = new ColorRgbFields(kColorFieldFirstTag, view(), &context().center);
    userlight_edit_color->setObjectName(QStringLiteral("userlight_edit_color"));
    userlight_edit_color->move(kColorX, kFieldsY);
    showColour(userlight_colors->swatch()->btn_color());
    auto* divider = new QFrame(view());
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(palette::frame().name()));
    divider->setGeometry(kDividerX, kColorBoxY + kDividerMargin, 1,
                         kColorBoxHeight - 2 * kDividerMargin);

    const int actionsWidth = 2 * kActionButtonWidth + kActionButtonGap;
    const int resetX = kDividerX + (kColorBoxX + kColorBoxWidth - kDividerX - actionsWidth) / 2;
    const int actionsY = kColorBoxY + (kColorBoxHeight - kActionButtonHeight) / 2;
    userlight_btn_resetcolor = new QPushButton(uiText(kTextReset), view());
    userlight_btn_resetcolor->setObjectName(QStringLiteral("userlight_btn_resetcolor"));
    userlight_btn_resetcolor->setGeometry(resetX, actionsY, kActionButtonWidth, kActionButtonHeight);
    userlight_btn_apply = new QPushButton(uiText(kTextApply), view());
    userlight_btn_apply->setObjectName(QStringLiteral("userlight_btn_apply"));
    userlight_btn_apply->setGeometry(resetX + kActionButtonWidth + kActionButtonGap, actionsY,
                                     kActionButtonWidth, kActionButtonHeight);
    for (QPushButton* button : {userlight_btn_resetcolor.data(), userlight_btn_apply.data()}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(buttonStyle());
    }
    connect(userlight_btn_resetcolor, &QPushButton::clicked, this,
            &KeyboardViewUserLight::resetUserLightKeyColor);
    connect(userlight_btn_apply, &QPushButton::clicked, this,
            &KeyboardViewUserLight::applyUserLightKeyColor);
}

void KeyboardViewUserLight::initUserLightKBLayout() {
    buildLightPicture(*userlight_keyboardctrl, korvelinImage(QStringLiteral("img_keyboard_layout")));
    userlight_keyboardctrl->move(kPictureX,
                                 kPageHeight - kPictureBottom - userlight_keyboardctrl->height());
}

// ---- Schemes ----

void KeyboardViewUserLight::reloadUserLightTable() { userlight_table->reloadData(userlight_datas); }

void KeyboardViewUserLight::loadUserLightData() {
    // The store's schemes replace whatever the picture shows.
    pictureSettled();
    userlight_datas.clear();
    for (const korvelin::Scheme& scheme : schemes().list()) {
        userlight_datas.append(QVariantMap{{kRowLight, QVariant::fromValue<qlonglong>(scheme.id)},
                                           {kRowName, QString::fromStdString(scheme.name)}});
    }
    reloadUserLightTable();
    if (userlight_datas.isEmpty()) {
        // The schemes are gone (a restore of the factory settings): nothing may stay loaded.
        unloadScheme();
        return;
    }
    int row = 0;
    const std::int64_t chosen = schemes().lastChosen();
    for (int r = 0; r < userlight_datas.size(); ++r) {
        if (userlight_datas[r].value(kRowLight).toLongLong() == chosen) {
            row = r;
            break;
        }
    }
    const bool loading = std::exchange(loadingSchemes_, true);
    setUserLightTableSelect(row);
    loadUserLightInfo(row);
    loadingSchemes_ = loading;
}

UserLightItemView KeyboardViewUserLight::userLightItemView(int row) const {
    return rowViews_->itemView(row);
}

void KeyboardViewUserLight::setUserLightTableSelect(int row) {
    userlight_table->selectRowIndex(row);
    userlight_table->viewport()->update();
}

void KeyboardViewUserLight::loadUserLightInfo(int row) {
    if (row < 0 || row >= userlight_datas.size()) {
        return;
    }
    userlight_id = userlight_datas[row].value(kRowLight).toLongLong();
    userlight_keyboardctrl->resetKeyColor();
    for (const korvelin::KeyColour& colour : schemes().keyColours(userlight_id)) {
        // Records of keys this keyboard lacks have no place in the picture.
        const KeyCodeEntry* key = currentKeyCode(colour.keyCode);
        KeyColorView* view = key != nullptr ? userlight_keyboardctrl->keyColorView(key->layout_index)
                                            : nullptr;
        if (view != nullptr) {
            view->setBackgroundColor(keyColour(colour.colour));
        }
    }
    pictureSettled();
    (void)schemes().select(userlight_id,
                           loadingSchemes_ ? korvelin::ChosenBy::program : korvelin::ChosenBy::user);
}

void KeyboardViewUserLight::userLightSelectionDidChange(int row) {
    if (row < 0 || row >= userlight_datas.size()) {
        return;
    }
    const qlonglong chosen = userlight_datas[row].value(kRowLight).toLongLong();
    settleUnappliedPaint([this, chosen] {
        // Painting done while no scheme was loaded goes on to the chosen one.
        const std::vector<QColor> carried = userlight_id < 1 ? pictureColours(*userlight_keyboardctrl)
                                                             : std::vector<QColor>{};
        for (int r = 0; r < userlight_datas.size(); ++r) {
            if (userlight_datas[r].value(kRowLight).toLongLong() == chosen) {
                loadUserLightInfo(r);
                paintOver(*userlight_keyboardctrl, carried);
                return;
            }
        }
    });
}

bool KeyboardViewUserLight::hasUnappliedPaint() const {
    return userlight_id >= 1 && pictureColours(*userlight_keyboardctrl) != settledColours_;
}

void KeyboardViewUserLight::pictureSettled() {
    settledColours_ = pictureColours(*userlight_keyboardctrl);
    colourBeforePanel_.clear();
}

void KeyboardViewUserLight::settleUnappliedPaint(const std::function<void()>& next) {
    if (!hasUnappliedPaint()) {
        next();
        return;
    }
    AlertSheet::askYesNo(context().alertParent, kTextPaintNotApplied, kTextApplyPaintQuestion,
                         [this, next](bool apply) {
                             if (apply) {
                                 applyUserLightKeyColor();
                             } else {
                                 // Discarded: the picture shows what the scheme stores again.
                                 showColours(*userlight_keyboardctrl, settledColours_, false);
                                 pictureSettled();
                             }
                             next();
                         });
}

void KeyboardViewUserLight::userlight_button_profile(int tag) {
    switch (tag) {
    case kSchemeTagAdd: addUserLight(); break;
    case kSchemeTagDelete: delUserLight(); break;
    default: break;
    }
}

void KeyboardViewUserLight::addUserLight() {
    if (!core().storeOpen()) {
        return;
    }
    settleUnappliedPaint([this] { addUserLightAfterSettling(); });
}

void KeyboardViewUserLight::addUserLightAfterSettling() {
    // Painting done while no scheme was loaded goes on to the new one.
    const std::vector<QColor> carried = userlight_id < 1 ? pictureColours(*userlight_keyboardctrl)
                                                         : std::vector<QColor>{};
    QList<QString> names;
    for (const QVariantMap& row : userlight_datas) {
        names.append(row.value(kRowName).toString());
    }
    const QString name = nextDefaultName(uiText(kTextUserLight), names);
    const korvelin::SchemeModel::Added added = schemes().add(name.toStdString());
    if (added.result != korvelin::EditResult::done) {
        host().showNotStored();
        return;
    }
    const std::int64_t id = added.id;
    userlight_datas.append(
        QVariantMap{{kRowLight, QVariant::fromValue<qlonglong>(id)}, {kRowName, name}});
    reloadUserLightTable();
    // The new row is not the selected one: selecting it loads it, and so does the add.
    const int last = static_cast<int>(userlight_datas.size()) - 1;
    setUserLightTableSelect(last);
    loadUserLightInfo(last);
    paintOver(*userlight_keyboardctrl, carried);
}

void KeyboardViewUserLight::delUserLight() {
    const int row = userlight_table->selectedRow();
    if (row < 0 || row >= userlight_datas.size() || !core().storeOpen()) {
        return;
    }
    // A scheme that is gone from the store already (invalid) leaves the list as well.
    if (schemes().remove(userlight_datas[row].value(kRowLight).toLongLong()) ==
        korvelin::EditResult::notStored) {
        host().showNotStored();
        return;
    }
    // Painting on the deleted scheme goes with it.
    pictureSettled();
    userlight_datas.removeAt(row);
    reloadUserLightTable();
    // The row that moved up takes the deleted one's place; after the last row nothing does.
    setUserLightTableSelect(row);
    if (row < userlight_datas.size()) {
        loadUserLightInfo(row);
    } else {
        unloadScheme();
    }
}

void KeyboardViewUserLight::unloadScheme() {
    userlight_id = 0;
    userlight_keyboardctrl->resetKeyColor();
    pictureSettled();
}

// ---- Apply and Reset ----

void KeyboardViewUserLight::applyUserLightKeyColor() {
    if (userlight_id < 1) {
        AlertSheet::showMessage(context().alertParent, AlertSheet::Style::information,
                                kTextAddUserLights, kTextUserLight);
        return;
    }
    std::vector<korvelin::KeyColour> colours;
    for (const KeyData& key : userlight_keyboardctrl->kbKeyArrayHover()) {
        // Black leaves the key without a colour.
        const lightcolor::RgbColor colour =
            lightcolor::storedColor(userlight_keyboardctrl->keyColor(key.index));
        colours.push_back({key.keycode, {colour.r, colour.g, colour.b}});
    }
    if (schemes().apply(userlight_id, colours) != korvelin::EditResult::done) {
        // The painting stays unapplied, so Apply can be tried again.
        host().showNotStored();
        return;
    }
    pictureSettled();
    host().showFeedback(kTextApplied);
}

void KeyboardViewUserLight::resetUserLightKeyColor() {
    if (userlight_id < 1) {
        return;
    }
    if (schemes().reset(userlight_id) != korvelin::EditResult::done) {
        host().showNotStored();  // the picture is left as it was
        return;
    }
    userlight_keyboardctrl->resetKeyColor();
    pictureSettled();
    host().showFeedback(kTextRestored);
}

// ---- Colour input ----

void KeyboardViewUserLight::showColour(const QColor& colour) {
    userlight_colors->setSwatchColor(colour);
    userlight_edit_color->setColor(lightcolor::storedColor(colour));
}

void KeyboardViewUserLight::paintMarkedKeys(const QColor& colour, bool fromPanel) {
    if (!fromPanel) {
        colourBeforePanel_.clear();
    } else {
        for (int index : userlight_keyboardctrl->checkedKeys()) {
            colourBeforePanel_.try_emplace(index, userlight_keyboardctrl->keyColor(index));
        }
    }
    userlight_keyboardctrl->setCheckItemColor(colour);
}

void KeyboardViewUserLight::colorButtonAction(int tag) {
    if (tag == kColorSwatchTag) {
        colourBeforePanel_.clear();
        ColorPanel::shared(*view()).open(
            userlight_colors->swatch()->btn_color(),
            [this](const QColor& colour) { userLightColorPanel(colour); },
            [this](const QColor& initial) { userLightColorPanelCancelled(initial); });
        return;
    }
    if (tag < kColorPresetFirstTag || tag > kColorPresetLastTag) {
        return;
    }
    const QColor colour = lightcolor::screenColor(lightcolor::presetColor(tag - kColorSwatchTag));
    showColour(colour);
    paintMarkedKeys(colour, false);
}

void KeyboardViewUserLight::userLightColorPanel(const QColor& colour) {
    showColour(colour);
    paintMarkedKeys(colour, true);
}

void KeyboardViewUserLight::userLightColorPanelCancelled(const QColor& initial) {
    for (const auto& [index, before] : colourBeforePanel_) {
        if (KeyColorView* key = userlight_keyboardctrl->keyColorView(index)) {
            key->setBackgroundColor(before);
        }
    }
    colourBeforePanel_.clear();
    showColour(initial);
}

void KeyboardViewUserLight::controlTextDidChange(int tag, const QString& text) {
    if (tag < kColorFieldFirstTag || tag > kColorFieldLastTag) {
        return;
    }
    ColorNumberField* field = userlight_edit_color->field(tag - kColorFieldFirstTag);
    const lightcolor::ColorFieldValue checked = lightcolor::colorFieldValue(text.toStdString());
    if (checked.replaced) {
        field->setIntValue(checked.value);
    }
    const int v = checked.value;
    switch (tag - kColorFieldFirstTag) {
    case 0: setUserLightRGBValue(v, 0, 0); break;
    case 1: setUserLightRGBValue(0, v, 0); break;
    default: setUserLightRGBValue(0, 0, v); break;
    }
}

void KeyboardViewUserLight::setUserLightRGBValue(int r_value, int g_value, int b_value) {
    const lightcolor::RgbColor fields = userlight_edit_color->color();
    const lightcolor::RgbColor colour{r_value != 0 ? r_value : fields.r,
                                      g_value != 0 ? g_value : fields.g,
                                      b_value != 0 ? b_value : fields.b};
    // The fields already show the colour (the one being typed in too); the swatch follows.
    userlight_colors->setSwatchColor(lightcolor::screenColor(colour));
    paintMarkedKeys(lightcolor::screenColor(colour), false);
}

void KeyboardViewUserLight::resetKeyColor() {
    userlight_keyboardctrl->resetKeyColor();
    pictureSettled();
}
