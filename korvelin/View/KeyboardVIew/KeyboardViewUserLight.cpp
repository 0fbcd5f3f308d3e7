/*
 * Builds and runs the user lighting page: a list of stored schemes, a keyboard picture whose keys
 * are marked and painted, a colour input (swatch, presets, R/G/B and hex fields, a shared colour
 * panel), and Apply and Reset, which write the picture to the scheme store. Colours go from the
 * store into the picture through loadUserLightInfo and back through applyUserLightKeyColor.
 * settledColours_ holds the picture as last loaded or applied. While a scheme is loaded, any
 * difference from it counts as unapplied paint, and settleUnappliedPaint asks about that paint
 * before a scheme change, an import, an add or leaving the page replaces the picture. Paint made
 * with no scheme loaded is carried onto the next scheme chosen or added.
 */
#include "View/KeyboardVIew/KeyboardViewUserLight.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Catalogue/KeyCode.h"
#include "Core/KeyboardCore.h"
#include "Core/SchemeFile.h"
#include "Helper/CallBackFunctions.h"
#include "Language/LanguageText.h"
#include "View/KeyboardVIew/DataSource/LightTableItemView.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/DefaultName.h"
#include "View/KeyboardVIew/FileChoice.h"
#include "View/KeyboardVIew/FileExchange.h"
#include "View/KeyboardVIew/KeyboardViewText.h"
#include "View/KeyboardVIew/control/AccessibleText.h"
#include "View/KeyboardVIew/control/AlertSheet.h"
#include "View/KeyboardVIew/control/ColorNumberField.h"
#include "View/KeyboardVIew/control/ColorPanel.h"
#include "View/KeyboardVIew/control/TitleFit.h"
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
// Import and export, on a row of their own under add and delete.
constexpr int kFileButtonsY = kSchemeButtonsY + kButtonHeight + kButtonGap;
// Its @ names are not colours yet; the constructor passes this text through palette::styleSheet
// before styling the Find key button.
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
// Marking, in the list's column under the scheme buttons: a caption, the group buttons two to a
// row, All and None, then the count.
constexpr int kCaptionHeight = 18;
// The caption sits 6 points under the import/export row: 256 + 28 + 8 = 292 for that row, then 292
// + 28 + 6 = 326.
constexpr int kMarkCaptionY = kFileButtonsY + kButtonHeight + 6;
// 326 + 18 + 4 = 348, the top of the first row of group buttons.
constexpr int kMarkButtonsY = kMarkCaptionY + kCaptionHeight + 4;
constexpr int kMarkRowStep = kButtonHeight + 6;
// Two buttons and one gap fill the list's width exactly: (190 - 8) / 2 = 91 each.
constexpr int kMarkButtonWidth = (kListBoxWidth - kButtonGap) / 2;
// Eight marking buttons at two per row need four rows; kFindKeyY and the count label's place both
// depend on this row count.
constexpr int kMarkButtonRows = 4;
// "Find key", under the count of marked keys.
constexpr int kFindKeyY = kMarkButtonsY + kMarkButtonRows * kMarkRowStep + kCaptionHeight + 6;
// The hex field right of the R/G/B fields.
constexpr int kHexFieldWidth = 80;
// The hex field's padding and border on both sides, and its widest text.
constexpr int kHexFieldPadding = 12;
// Only measured, never shown; the hex field is widened to fit this text in the current font.
const QString kWidestHex = QStringLiteral("#DDDDDD");
constexpr int kHexGap = 14;
// Painting tools in a row at the top of the colour panel's right part; the state line under
// Reset and Apply.
constexpr int kToolsY = 334;
constexpr int kToolButtonGap = 10;
constexpr int kRightPartMargin = 20;
constexpr int kPaintStateGap = 14;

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
constexpr int kTextImportSchemes = 910;
constexpr int kTextExportSchemes = 911;
constexpr int kTextSchemeFiles = 912;
constexpr int kTextSelectedScheme = 913;
constexpr int kTextAllSchemes = 914;
constexpr int kTextSchemesImported = 915;
constexpr int kTextImportFailed = 916;
constexpr int kTextExportFailed = 917;

// Ending of a scheme file's name.
constexpr const char* kSchemeFileSuffix = ".korvelin-schemes.json";
constexpr int kTextMarkKeys = 951;
constexpr int kTextLetters = 952;
constexpr int kTextDigits = 953;
constexpr int kTextFunctionRow = 954;
constexpr int kTextModifiers = 955;
constexpr int kTextNavigation = 956;
constexpr int kTextUncoloured = 957;
constexpr int kTextAll = 958;
constexpr int kTextNone = 959;
constexpr int kTextMarkedCount = 960;
constexpr int kTextToolMark = 961;
constexpr int kTextToolBrush = 962;
constexpr int kTextToolFill = 963;
constexpr int kTextToolEyedropper = 964;
constexpr int kTextNotApplied = 965;
constexpr int kTextMarkTip = 966;
constexpr int kTextBrushTip = 967;
constexpr int kTextFillTip = 968;
constexpr int kTextEyedropperTip = 969;
constexpr int kTextNavigationTip = 970;
constexpr int kTextHexTip = 971;
constexpr int kTextUncolouredTip = 972;

// Keys of a scheme list row.
const QString kRowLight = QStringLiteral("light");
const QString kRowName = QStringLiteral("name");

// The base look of the page's plain buttons; the hover background uses the selection colour.
QString buttonStyle() {
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: none; border-radius: 4px; }"
               "QPushButton:hover { background: %3; }")
        .arg(palette::controlSurface().name(), palette::text().name(),
             palette::selectionOrange().name());
}

// The chosen tool: the highlight colour with a black title (4.7:1; light text would be 3.6:1).
QString toolButtonStyle() {
    // The checked rule is appended after the base rules, so a checked tool button gets the
    // highlight background with black text.
    return buttonStyle() + QStringLiteral("QPushButton:checked { background: %1; color: black; }")
                               .arg(palette::highlightOrange().name());
}

// Gives the "#RRGGBB" form in capitals, as the hex field shows it; for example, red 255, green
// 128, blue 0 gives "#FF8000".
QString hexText(const QColor& colour) { return colour.name(QColor::HexRgb).toUpper(); }

// Turns a colour as stored in a scheme into the colour the picture shows for it.
QColor keyColour(const korvelin::RgbColour& colour) {
    return lightcolor::screenColor({colour.red, colour.green, colour.blue});
}

// Every key's colour on the picture, by layout index.
std::vector<QColor> pictureColours(const KeyboardUserLightView& picture) {
    // The vector grows to the highest layout index plus one. Indexes that no key has stay default
    // QColor, which is invalid; for example, keys 0, 1 and 5 give six entries, with entries 2 to 4
    // invalid.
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
        // Invalid entries (gaps in the layout indexes) and indexes without a key view are skipped.
        // With overBlackOnly, black entries are skipped as well.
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

// Build order matters. buildControls makes the swatch and Apply; buildPaintTools places its state
// line under Apply's geometry; labelControls sets texts on controls from all three builders, so it
// runs last.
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
    // The button reports a key usage, which is translated through the key code table into the
    // picture's layout index; usages missing from the table are ignored.
    connect(userlight_btn_findkey, &FindKeyButton::keyPressed, this, [this](std::uint16_t usage) {
        if (const KeyCodeEntry* entry = findKeyCode(G_KB_SuperKeyCodeMap, usage)) {
            userlight_keyboardctrl->findKey(entry->layout_index);
        }
    });
    // The input monitor keeps the left Shift key's state.
    userlight_keyboardctrl->setShiftHeld([] { return shiftKeyStatus == kKeyPressed; });
    connect(userlight_keyboardctrl, &KeyboardUserLightView::marksChanged, this,
            &KeyboardViewUserLight::showMarkCount);
    connect(userlight_keyboardctrl, &KeyboardUserLightView::keysPainted, this,
            &KeyboardViewUserLight::showPaintState);
    connect(userlight_keyboardctrl, &KeyboardUserLightView::colourPicked, this,
            &KeyboardViewUserLight::eyedropperPicked);
    buildControls();
    buildMarkingControls();
    buildPaintTools();
    labelControls();
    // Ctrl+A and Escape pressed in the page's window (see eventFilter).
    qApp->installEventFilter(this);
}

// Installed on the whole application, so this sees every key press. It acts only while the page is
// visible, and returning true keeps the key from reaching the widget.
bool KeyboardViewUserLight::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && view()->isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Text fields keep their own keys; other windows (dialogs, the colour panel) theirs.
        if (widget != nullptr && widget->window() == view()->window() &&
            qobject_cast<QLineEdit*>(widget) == nullptr) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::SelectAll)) {
                markAllKeys();
                return true;
            }
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                clearMarks();
                return true;
            }
        }
    }
    // Every other event goes on to the base page's filter unchanged.
    return KeyboardPage::eventFilter(watched, event);
}

KeyboardViewUserLight::~KeyboardViewUserLight() = default;

// The page has a single list, the scheme table.
QList<PageListTable*> KeyboardViewUserLight::lists() const { return {userlight_table.data()}; }

// Re-chooses the loaded scheme as the user's own choice when the page's button is pressed; the
// result of select is not used.
void KeyboardViewUserLight::buttonClicked() {
    // Without a scheme the user lighting would show whatever colours the keyboard holds.
    if (userlight_id < 1) {
        return;
    }
    (void)schemes().select(userlight_id, korvelin::ChosenBy::user);
}

// The colour panel is shared, so it is closed when the page is left or covered; otherwise its live
// updates would keep painting a page no longer shown.
void KeyboardViewUserLight::leave() { ColorPanel::closeShared(view()); }

void KeyboardViewUserLight::covered() { ColorPanel::closeShared(view()); }

void KeyboardViewUserLight::applyLanguage() {
    if (userlight_btn_findkey != nullptr) {
        userlight_btn_findkey->applyLanguage();
    }
    // Scheme names are shown as stored; only the controls carry texts of the tables.
    labelControls();
}

// Needs every control from the three build methods; calling it earlier would use null pointers.
void KeyboardViewUserLight::labelControls() {
    userlight_btn_resetcolor->setText(uiText(kTextReset));
    userlight_btn_apply->setText(uiText(kTextApply));
    userlight_btn_import->setToolTip(uiText(kTextImportSchemes));
    userlight_btn_export->setToolTip(uiText(kTextExportSchemes));
    userlight_export_selected->setText(uiText(kTextSelectedScheme));
    userlight_export_all->setText(uiText(kTextAllSchemes));
    userlight_mark_caption->setText(uiText(kTextMarkKeys));
    // Pairs each marking and tool button with its text key, so that one loop titles all twelve
    // buttons.
    const std::pair<QPushButton*, int> texts[] = {
        {userlight_btn_mark_letters, kTextLetters},
        {userlight_btn_mark_digits, kTextDigits},
        {userlight_btn_mark_frow, kTextFunctionRow},
        {userlight_btn_mark_modifiers, kTextModifiers},
        {userlight_btn_mark_navigation, kTextNavigation},
        {userlight_btn_mark_uncoloured, kTextUncoloured},
        {userlight_btn_mark_all, kTextAll},
        {userlight_btn_mark_none, kTextNone},
        {userlight_btn_tool_mark, kTextToolMark},
        {userlight_btn_tool_brush, kTextToolBrush},
        {userlight_btn_tool_fill, kTextToolFill},
        {userlight_btn_tool_eyedropper, kTextToolEyedropper},
    };
    for (const auto& [button, text] : texts) {
        button->setText(uiText(text));
    }
    userlight_btn_mark_navigation->setToolTip(uiText(kTextNavigationTip));
    userlight_btn_mark_uncoloured->setToolTip(uiText(kTextUncolouredTip));
    userlight_btn_tool_mark->setToolTip(uiText(kTextMarkTip));
    userlight_btn_tool_brush->setToolTip(uiText(kTextBrushTip));
    userlight_btn_tool_fill->setToolTip(uiText(kTextFillTip));
    userlight_btn_tool_eyedropper->setToolTip(uiText(kTextEyedropperTip));
    userlight_edit_hex->setToolTip(uiText(kTextHexTip));
    // The count and paint-state lines contain translated texts too, so they are rebuilt here.
    showMarkCount();
    showPaintState();
}

// Returns true to let the page be left at once. Otherwise it asks about the unapplied paint and
// returns false; proceed then runs after the answer.
bool KeyboardViewUserLight::confirmLeave(const std::function<void()>& proceed) {
    if (leaveSettled_ || !hasUnappliedPaint()) {
        return true;
    }
    // proceed may lead back into confirmLeave. leaveSettled_ is true while it runs, so that second
    // call returns true instead of asking again; the flag is cleared afterwards.
    settleUnappliedPaint([this, proceed] {
        leaveSettled_ = true;
        proceed();
        leaveSettled_ = false;
    });
    return false;
}

void KeyboardViewUserLight::buildMarkingControls() {
    userlight_mark_caption = new QLabel(view());
    userlight_mark_caption->setObjectName(QStringLiteral("userlight_mark_caption"));
    userlight_mark_caption->setGeometry(kListBoxX, kMarkCaptionY, kListBoxWidth, kCaptionHeight);
    // One entry per marking button: where to store the created button, its object name, and what a
    // click does, given whether Shift was held.
    struct MarkButton {
        QPointer<QPushButton>* button;
        const char* name;
        std::function<void(bool add)> mark;
    };
    const MarkButton buttons[] = {
        {&userlight_btn_mark_letters, "userlight_btn_mark_letters",
         [this](bool add) { markKeyGroup(KeyGroup::letters, add); }},
        {&userlight_btn_mark_digits, "userlight_btn_mark_digits",
         [this](bool add) { markKeyGroup(KeyGroup::digits, add); }},
        {&userlight_btn_mark_frow, "userlight_btn_mark_frow",
         [this](bool add) { markKeyGroup(KeyGroup::functionRow, add); }},
        {&userlight_btn_mark_modifiers, "userlight_btn_mark_modifiers",
         [this](bool add) { markKeyGroup(KeyGroup::modifiers, add); }},
        {&userlight_btn_mark_navigation, "userlight_btn_mark_navigation",
         [this](bool add) { markKeyGroup(KeyGroup::navigation, add); }},
        {&userlight_btn_mark_uncoloured, "userlight_btn_mark_uncoloured",
         [this](bool add) { markUncolouredKeys(add); }},
        {&userlight_btn_mark_all, "userlight_btn_mark_all", [this](bool) { markAllKeys(); }},
        {&userlight_btn_mark_none, "userlight_btn_mark_none", [this](bool) { clearMarks(); }},
    };
    int i = 0;
    for (const MarkButton& b : buttons) {
        auto* button = new QPushButton(view());
        button->setObjectName(QString::fromLatin1(b.name));
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(buttonStyle());
        // Buttons fill rows left to right; for example, i = 5 lands in column 1 at x = 10 + 91 + 8
        // = 109 and in row 2 at y = 348 + 2 * 34 = 416.
        button->setGeometry(kListBoxX + (i % 2) * (kMarkButtonWidth + kButtonGap),
                            kMarkButtonsY + (i / 2) * kMarkRowStep, kMarkButtonWidth, kButtonHeight);
        keepTitleInside(button);
        // Shift held while clicking adds the group to the marks.
        connect(button, &QPushButton::clicked, this, [mark = b.mark] {
            mark(QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
        });
        *b.button = button;
        ++i;
    }
    userlight_mark_count = new QLabel(view());
    userlight_mark_count->setObjectName(QStringLiteral("userlight_mark_count"));
    // With eight buttons, (8 + 1) / 2 = 4 rows, so the count sits at 348 + 4 * 34 = 484, just
    // under the last row.
    userlight_mark_count->setGeometry(kListBoxX, kMarkButtonsY + ((i + 1) / 2) * kMarkRowStep,
                                      kListBoxWidth, kCaptionHeight);
    for (QLabel* label : {userlight_mark_caption.data(), userlight_mark_count.data()}) {
        label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                                 .arg(palette::secondaryText().name()));
    }
}

void KeyboardViewUserLight::buildPaintTools() {
    // The hex field right of the R/G/B fields.
    userlight_edit_hex = new QLineEdit(view());
    userlight_edit_hex->setObjectName(QStringLiteral("userlight_edit_hex"));
    // Seven characters: a '#' and six hex digits.
    userlight_edit_hex->setMaxLength(7);
    setAccessibleText(userlight_edit_hex, kTextHexTip);
    userlight_edit_hex->setGeometry(kColorX + ColorRgbFields::kWidth + kHexGap, kFieldsY, kHexFieldWidth,
                                    ColorRgbFields::kHeight);
    userlight_edit_hex->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                       "border-radius: 3px; padding: 0 4px; }")
            .arg(palette::fieldBackground().name(), palette::text().name(),
                 palette::controlBorder().name()));
    // The swatch already exists here, because buildControls ran first.
    userlight_edit_hex->setText(hexText(currentColour()));
    // Wide enough for the widest colour in the desktop's text size.
    const int hexWidth = QFontMetrics(userlight_edit_hex->font()).horizontalAdvance(kWidestHex) +
                         kHexFieldPadding;
    // Never narrower than 80 points; a larger desktop font widens the field to fit "#DDDDDD" plus
    // 12 points of padding and border.
    userlight_edit_hex->resize(std::max(kHexFieldWidth, hexWidth), userlight_edit_hex->height());
    connect(userlight_edit_hex, &QLineEdit::textEdited, this, &KeyboardViewUserLight::hexColorEdited);
    // Text typed in the field changes the colour only when it is complete (see hexColorEdited);
    // when editing ends, the field shows the current colour again, so partial or invalid text does
    // not stay.
    connect(userlight_edit_hex, &QLineEdit::editingFinished, this, [this] {
        // A text that is no colour gives way to the current colour.
        userlight_edit_hex->setText(hexText(currentColour()));
    });

    // Tools in a row over Reset and Apply.
    const int left = kDividerX + kRightPartMargin;
    // The right part of the colour panel runs from 616 to 990, so width = 1010 - 20 - 616 = 374.
    const int width = kColorBoxX + kColorBoxWidth - kRightPartMargin - left;
    // Four buttons with three gaps: (374 - 30) / 4 = 86, which puts the buttons at x = 616, 712,
    // 808 and 904.
    const int toolWidth = (width - 3 * kToolButtonGap) / 4;
    struct ToolButton {
        QPointer<QPushButton>* button;
        const char* name;
    };
    const ToolButton tools[] = {
        {&userlight_btn_tool_mark, "userlight_btn_tool_mark"},
        {&userlight_btn_tool_brush, "userlight_btn_tool_brush"},
        {&userlight_btn_tool_fill, "userlight_btn_tool_fill"},
        {&userlight_btn_tool_eyedropper, "userlight_btn_tool_eyedropper"},
    };
    int x = left;
    for (const ToolButton& t : tools) {
        auto* button = new QPushButton(view());
        button->setObjectName(QString::fromLatin1(t.name));
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(toolButtonStyle());
        button->setGeometry(x, kToolsY, toolWidth, kActionButtonHeight);
        keepTitleInside(button);
        x += toolWidth + kToolButtonGap;
        *t.button = button;
    }
    // Fill is left uncheckable, because it paints once when clicked instead of becoming the active
    // tool.
    for (QPushButton* button : {userlight_btn_tool_mark.data(), userlight_btn_tool_brush.data(),
                                userlight_btn_tool_eyedropper.data()}) {
        button->setCheckable(true);
    }
    // Marking is the starting tool, matching the checked state of the button.
    userlight_btn_tool_mark->setChecked(true);
    connect(userlight_btn_tool_mark, &QPushButton::clicked, this,
            [this] { setPaintTool(KeyboardUserLightView::Tool::mark); });
    connect(userlight_btn_tool_brush, &QPushButton::clicked, this,
            [this] { setPaintTool(KeyboardUserLightView::Tool::brush); });
    connect(userlight_btn_tool_eyedropper, &QPushButton::clicked, this,
            [this] { setPaintTool(KeyboardUserLightView::Tool::eyedropper); });
    connect(userlight_btn_tool_fill, &QPushButton::clicked, this,
            &KeyboardViewUserLight::fillUnmarkedKeys);

    userlight_paint_state = new QLabel(view());
    userlight_paint_state->setObjectName(QStringLiteral("userlight_paint_state"));
    userlight_paint_state->setAlignment(Qt::AlignCenter);
    userlight_paint_state->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                                             .arg(palette::hoverTint().name()));
    // The state line hangs under Apply, so Apply must already be placed.
    userlight_paint_state->setGeometry(
        left, userlight_btn_apply->geometry().bottom() + 1 + kPaintStateGap, width, kCaptionHeight);
}

void KeyboardViewUserLight::buildControls() {
    // Scheme buttons; edit has no function and stays hidden.
    struct SchemeButton {
        QPointer<QPushButton>* button;
        const char* name;
        int tag;
        const char* title;
    };
    // The tag tells userlight_button_profile which action a click asks for; the titles are plus,
    // minus, a pencil, and down and up arrows.
    const SchemeButton schemeButtons[] = {
        {&userlight_btn_add, "userlight_btn_add", kSchemeTagAdd, "+"},
        {&userlight_btn_del, "userlight_btn_del", kSchemeTagDelete, "\u2212"},
        {&userlight_btn_edit, "userlight_btn_edit", kSchemeTagEdit, "\u270E"},
        {&userlight_btn_import, "userlight_btn_import", kSchemeTagImport, "\u2193"},
        {&userlight_btn_export, "userlight_btn_export", kSchemeTagExport, "\u2191"},
    };
    // All five buttons start on one row, 66 points apart (x = 10, 76, 142, 208, 274); edit is then
    // hidden, and import and export move to the next row.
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
    // Import and export take the first two places of the row under add and delete.
    userlight_btn_import->move(kListBoxX, kFileButtonsY);
    userlight_btn_export->move(kListBoxX + kSchemeButtonWidth + kButtonGap, kFileButtonsY);
    userlight_btn_import->setToolTip(uiText(kTextImportSchemes));
    userlight_btn_export->setToolTip(uiText(kTextExportSchemes));

    // What export writes: the selected scheme or every scheme.
    userlight_export_menu = new QMenu(view());
    userlight_export_menu->setObjectName(QStringLiteral("userlight_export_menu"));
    userlight_export_menu->setStyleSheet(
        QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; }"
                       "QMenu::item { padding: 6px 18px; }"
                       "QMenu::item:selected { background: %4; }"
                       "QMenu::item:disabled { color: %5; }")
            .arg(palette::popupBackground().name(), palette::popupText().name(),
                 palette::popupFrame().name(), palette::selectionOrange().name(),
                 palette::disabledText().name()));
    // Both actions are enabled or disabled each time the menu opens, in showExportChoice.
    userlight_export_selected = userlight_export_menu->addAction(uiText(kTextSelectedScheme));
    userlight_export_selected->setObjectName(QStringLiteral("userlight_export_selected"));
    userlight_export_all = userlight_export_menu->addAction(uiText(kTextAllSchemes));
    userlight_export_all->setObjectName(QStringLiteral("userlight_export_all"));
    connect(userlight_export_selected, &QAction::triggered, this, [this] { exportUserLight(false); });
    connect(userlight_export_all, &QAction::triggered, this, [this] { exportUserLight(true); });

    // Colour panel: swatch and presets over the R/G/B fields; Reset and Apply right of a
    // divider, centred in their part of the panel.
    userlight_colors = new ColorPresetBar(kColorSwatchTag, view(), &context().center);
    userlight_colors->setObjectName(QStringLiteral("userlight_colors"));
    userlight_colors->move(kColorX, kPresetsY);
    userlight_edit_color = new ColorRgbFields(kColorFieldFirstTag, view(), &context().center);
    userlight_edit_color->setObjectName(QStringLiteral("userlight_edit_color"));
    userlight_edit_color->move(kColorX, kFieldsY);
    // Syncs the swatch, fields, brush and hex text with the swatch's colour. The hex field does
    // not exist yet, which is why showColour checks it for null.
    showColour(userlight_colors->swatch()->btn_color());
    auto* divider = new QFrame(view());
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(palette::frame().name()));
    divider->setGeometry(kDividerX, kColorBoxY + kDividerMargin, 1,
                         kColorBoxHeight - 2 * kDividerMargin);

    const int actionsWidth = 2 * kActionButtonWidth + kActionButtonGap;
    // Reset and Apply together are 256 points wide and are centred in the panel part right of the
    // divider: 596 + (1010 - 596 - 256) / 2 = 675, which puts Apply at 811.
    const int resetX = kDividerX + (kColorBoxX + kColorBoxWidth - kDividerX - actionsWidth) / 2;
    // Centred vertically in the panel: 312 + (238 - 36) / 2 = 413.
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

// The picture's size comes from the layout, so the picture is placed after it is built: its lower
// edge sits 260 points above the page's bottom.
void KeyboardViewUserLight::initUserLightKBLayout() {
    buildLightPicture(*userlight_keyboardctrl, korvelinImage(QStringLiteral("img_keyboard_layout")));
    userlight_keyboardctrl->move(kPictureX,
                                 kPageHeight - kPictureBottom - userlight_keyboardctrl->height());
}

// ---- Schemes ----

void KeyboardViewUserLight::reloadUserLightTable() { userlight_table->reloadData(userlight_datas); }

// Rebuilds the list from the store, then selects and loads the last chosen scheme, or the first
// row when no listed scheme matches it.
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
    // Falls back to the first row when lastChosen matches no listed id.
    int row = 0;
    const std::int64_t chosen = schemes().lastChosen();
    for (int r = 0; r < userlight_datas.size(); ++r) {
        if (userlight_datas[r].value(kRowLight).toLongLong() == chosen) {
            row = r;
            break;
        }
    }
    // loadingSchemes_ is raised for this load, so the store records the choice as the program's,
    // not the user's. The previous value is put back afterwards, so nested loads keep their
    // caller's setting.
    const bool loading = std::exchange(loadingSchemes_, true);
    setUserLightTableSelect(row);
    loadUserLightInfo(row);
    loadingSchemes_ = loading;
}

// The row's views come from the delegate installed on the table in the constructor.
UserLightItemView KeyboardViewUserLight::userLightItemView(int row) const {
    return rowViews_->itemView(row);
}

// Refreshes from the store only when no paint waits; unapplied paint would otherwise be
// overwritten without asking.
void KeyboardViewUserLight::showStoredSchemes() {
    if (hasUnappliedPaint()) {
        return;
    }
    // showingOnly_ makes loadUserLightInfo show the schemes without choosing one in the store; the
    // previous value is restored afterwards.
    const bool showing = std::exchange(showingOnly_, true);
    loadUserLightData();
    showingOnly_ = showing;
}

void KeyboardViewUserLight::setUserLightTableSelect(int row) {
    userlight_table->selectRowIndex(row);
    // Repaints the list so the new selection shows at once.
    userlight_table->viewport()->update();
}

// Out-of-range rows, including -1 for an empty list, leave everything as it is.
void KeyboardViewUserLight::loadUserLightInfo(int row) {
    if (row < 0 || row >= userlight_datas.size()) {
        return;
    }
    userlight_id = userlight_datas[row].value(kRowLight).toLongLong();
    // Every key goes back to the picture's default first, so keys with no stored record do not
    // keep the previous scheme's colours.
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
    // The loaded colours are now what counts as applied; any paint made after this is unapplied.
    pictureSettled();
    if (showingOnly_) {
        return;
    }
    (void)schemes().select(userlight_id,
                           loadingSchemes_ ? korvelin::ChosenBy::program : korvelin::ChosenBy::user);
}

// The loaded scheme's paint is settled first. The scheme to load is found again by its id once the
// answer comes, because the list may have changed in the meantime.
void KeyboardViewUserLight::userLightSelectionDidChange(int row) {
    if (row < 0 || row >= userlight_datas.size()) {
        return;
    }
    const qlonglong chosen = userlight_datas[row].value(kRowLight).toLongLong();
    // carried is taken inside the callback, after any dialog has been answered. When userlight_id
    // < 1, hasUnappliedPaint is false, so no dialog is shown in that case.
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

// Is false whenever no scheme is loaded (id below 1), so paint made then is never asked about; it
// is carried over instead.
bool KeyboardViewUserLight::hasUnappliedPaint() const {
    return userlight_id >= 1 && pictureColours(*userlight_keyboardctrl) != settledColours_;
}

// Records the picture as applied, forgets the colours kept for cancelling the colour panel, and
// updates the state line.
void KeyboardViewUserLight::pictureSettled() {
    settledColours_ = pictureColours(*userlight_keyboardctrl);
    colourBeforePanel_.clear();
    showPaintState();
}

// Runs next at once when nothing is unapplied. Otherwise next runs only after the yes/no sheet is
// answered, whichever the answer, so callers must not rely on it having run when this returns.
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

// Dispatches the scheme buttons by tag; edit has no case, so its tag falls through to doing
// nothing.
void KeyboardViewUserLight::userlight_button_profile(int tag) {
    switch (tag) {
    case kSchemeTagAdd: addUserLight(); break;
    case kSchemeTagDelete: delUserLight(); break;
    case kSchemeTagImport: importUserLight(); break;
    case kSchemeTagExport: showExportChoice(); break;
    default: break;
    }
}

// A closed store adds nothing and shows no dialog.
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
    // The names already listed are handed to nextDefaultName, so the new default name differs from
    // every name in the list.
    QList<QString> names;
    for (const QVariantMap& row : userlight_datas) {
        names.append(row.value(kRowName).toString());
    }
    const QString name = nextDefaultName(uiText(kTextUserLight), names);
    const korvelin::SchemeModel::Added added = schemes().add(name.toStdString());
    // When the store refuses, the list and picture stay unchanged and only the not-stored message
    // appears.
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
    // The new scheme is the last row, both in the list and in the store's order.
    setUserLightTableSelect(last);
    loadUserLightInfo(last);
    // Carried paint goes over the new scheme, which has no stored colours yet. The colours are
    // painted after loadUserLightInfo settled the picture, so they show as unapplied.
    paintOver(*userlight_keyboardctrl, carried);
}

// Acts on the selected row; without a valid selection or an open store, nothing happens.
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
    // For example, deleting row 1 of three leaves two rows, and the old row 2 is loaded as row 1.
    // Deleting the last row leaves no row at that index, so no scheme stays loaded.
    if (row < userlight_datas.size()) {
        loadUserLightInfo(row);
    } else {
        unloadScheme();
    }
}

// ---- Scheme files ----

void KeyboardViewUserLight::importUserLight() {
    // A closed store neither opens the file dialog nor shows an error.
    if (!core().storeOpen()) {
        return;
    }
    // The imported scheme is loaded over the picture: painting that waits is settled first.
    settleUnappliedPaint([this] {
        const QString path =
            FileChoice::fileToOpen(view(), uiText(kTextImportSchemes), uiText(kTextSchemeFiles));
        if (!path.isEmpty()) {
            importUserLightFrom(path);
        }
    });
}

// Reads the file with SchemeFile's size limit, lets SchemeFile add the schemes to the store, and
// lists the new ones. A read failure or a refusal shows its message and returns false, leaving the
// list as it was.
bool KeyboardViewUserLight::importUserLightFrom(const QString& path) {
    const std::optional<QByteArray> bytes = FileExchange::readForImport(
        context().alertParent, path, korvelin::SchemeFile::kMaxFileBytes, kTextImportFailed);
    if (!bytes) {
        return false;
    }
    const korvelin::SchemeImportResult result = korvelin::SchemeFile(core()).importSchemes(
        std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
    if (result.result != korvelin::EditResult::done) {
        FileExchange::showRefusal(context().alertParent, kTextImportFailed, result.refusal,
                                  result.detail);
        return false;
    }
    // The new schemes are last in the list; the last of them is selected and loaded, as a
    // scheme just added is.
    for (const std::int64_t id : result.schemes) {
        // The names come from the store's list, matched by each returned id; ids missing from that
        // list add no row.
        for (const korvelin::Scheme& scheme : schemes().list()) {
            if (scheme.id == id) {
                userlight_datas.append(QVariantMap{{kRowLight, QVariant::fromValue<qlonglong>(id)},
                                                   {kRowName, QString::fromStdString(scheme.name)}});
            }
        }
    }
    reloadUserLightTable();
    // For example, three existing rows and two imported schemes give rows 3 and 4, and row 4 is
    // loaded. With an empty list, last is -1 and loadUserLightInfo ignores it.
    const int last = static_cast<int>(userlight_datas.size()) - 1;
    setUserLightTableSelect(last);
    loadUserLightInfo(last);
    // Schemes the file held but the import skipped are reported after loading.
    FileExchange::showSkipped(context().alertParent, kTextSchemesImported, result.skipped);
    return true;
}

// The menu opens just under the export button. "Selected" needs a valid selection, and "all" needs
// at least one listed scheme.
void KeyboardViewUserLight::showExportChoice() {
    userlight_export_selected->setEnabled(selectedSchemeId() > 0);
    userlight_export_all->setEnabled(!userlight_datas.isEmpty());
    userlight_export_menu->popup(
        userlight_btn_export->mapToGlobal(QPoint(0, userlight_btn_export->height())));
}

// Gives 0 when no valid row is selected; real scheme ids are checked to be above 0 elsewhere on
// this page.
std::int64_t KeyboardViewUserLight::selectedSchemeId() const {
    const int row = userlight_table->selectedRow();
    return row >= 0 && row < userlight_datas.size() ? userlight_datas[row].value(kRowLight).toLongLong()
                                                    : 0;
}

void KeyboardViewUserLight::exportUserLight(bool all) {
    const int row = userlight_table->selectedRow();
    if (!all && selectedSchemeId() == 0) {
        return;
    }
    // The suggested file name is the scheme's name, or the all-schemes text, plus the suffix; for
    // example, a scheme named "Game" suggests "Game.korvelin-schemes.json".
    const QString name = all ? uiText(kTextAllSchemes) : userlight_datas[row].value(kRowName).toString();
    const QString path = FileChoice::fileToSave(view(), uiText(kTextExportSchemes),
                                                name + QString::fromLatin1(kSchemeFileSuffix),
                                                uiText(kTextSchemeFiles));
    if (!path.isEmpty()) {
        exportUserLightTo(path, all);
    }
}

bool KeyboardViewUserLight::exportUserLightTo(const QString& path, bool all) {
    std::vector<std::int64_t> ids;
    if (all) {
        for (const QVariantMap& row : userlight_datas) {
            ids.push_back(row.value(kRowLight).toLongLong());
        }
    } else if (const std::int64_t selected = selectedSchemeId(); selected > 0) {
        ids.push_back(selected);
    }
    // SchemeFile builds the text, and writeExport reports a missing text or a failed write under
    // the export-failed message.
    const std::optional<std::string> text = korvelin::SchemeFile(core()).exportSchemes(ids);
    return FileExchange::writeExport(context().alertParent, path, text, kTextExportFailed);
}

// With id 0, hasUnappliedPaint is false, so the cleared picture is not asked about and later paint
// is carried to the next scheme.
void KeyboardViewUserLight::unloadScheme() {
    userlight_id = 0;
    userlight_keyboardctrl->resetKeyColor();
    pictureSettled();
}

// ---- Apply and Reset ----

void KeyboardViewUserLight::applyUserLightKeyColor() {
    // Without a loaded scheme, the user is told to add a scheme; nothing is stored.
    if (userlight_id < 1) {
        AlertSheet::showMessage(context().alertParent, AlertSheet::Style::information,
                                kTextAddUserLights, kTextUserLight);
        return;
    }
    // One record per key on the picture, each colour converted back from its screen form to the
    // stored form.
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
    // Settled only after the store has accepted the colours.
    pictureSettled();
    host().showFeedback(kTextApplied);
}

void KeyboardViewUserLight::resetUserLightKeyColor() {
    if (userlight_id < 1) {
        return;
    }
    // The store is reset before the picture; if the store fails, the picture still matches what is
    // stored.
    if (schemes().reset(userlight_id) != korvelin::EditResult::done) {
        host().showNotStored();  // the picture is left as it was
        return;
    }
    // Afterwards the picture shows every key with the default colour, matching the reset scheme.
    userlight_keyboardctrl->resetKeyColor();
    pictureSettled();
    host().showFeedback(kTextRestored);
}

// ---- Colour input ----

void KeyboardViewUserLight::showColour(const QColor& colour) {
    // Brings every colour view in line with one colour: swatch, R/G/B fields (in stored form),
    // brush and hex text. It does not paint keys.
    userlight_colors->setSwatchColor(colour);
    userlight_edit_color->setColor(lightcolor::storedColor(colour));
    userlight_keyboardctrl->setBrushColor(colour);
    if (userlight_edit_hex != nullptr) {
        userlight_edit_hex->setText(hexText(colour));
    }
}

// The swatch's colour is the page's current colour; the other inputs follow it.
QColor KeyboardViewUserLight::currentColour() const { return userlight_colors->swatch()->btn_color(); }

// Panel updates arrive live and repeatedly. try_emplace keeps each marked key's first recorded
// colour, so for example a red key shown blue and then green is restored to red when the panel is
// cancelled. Any paint not from the panel drops the record.
void KeyboardViewUserLight::paintMarkedKeys(const QColor& colour, bool fromPanel) {
    if (!fromPanel) {
        colourBeforePanel_.clear();
    } else {
        for (int index : userlight_keyboardctrl->checkedKeys()) {
            colourBeforePanel_.try_emplace(index, userlight_keyboardctrl->keyColor(index));
        }
    }
    // Only marked keys take the colour.
    userlight_keyboardctrl->setCheckItemColor(colour);
    showPaintState();
}

// The swatch opens the shared colour panel at the swatch's colour. Each change paints live through
// userLightColorPanel; cancel restores through userLightColorPanelCancelled. The record starts
// empty so that only this opening's paint is undone.
void KeyboardViewUserLight::colorButtonAction(int tag) {
    if (tag == kColorSwatchTag) {
        colourBeforePanel_.clear();
        ColorPanel::shared(*view()).open(
            userlight_colors->swatch()->btn_color(),
            [this](const QColor& colour) { userLightColorPanel(colour); },
            [this](const QColor& initial) { userLightColorPanelCancelled(initial); });
        return;
    }
    // Other tags in the range are presets; tags outside it do nothing.
    if (tag < kColorPresetFirstTag || tag > kColorPresetLastTag) {
        return;
    }
    // Preset numbers are counted from the swatch's tag, and presets are stored colours that are
    // converted for the screen.
    const QColor colour = lightcolor::screenColor(lightcolor::presetColor(tag - kColorSwatchTag));
    showColour(colour);
    paintMarkedKeys(colour, false);
}

void KeyboardViewUserLight::userLightColorPanel(const QColor& colour) {
    showColour(colour);
    paintMarkedKeys(colour, true);
}

// Puts back only the keys the panel painted during this opening, and returns the colour inputs to
// the colour the panel opened with.
void KeyboardViewUserLight::userLightColorPanelCancelled(const QColor& initial) {
    for (const auto& [index, before] : colourBeforePanel_) {
        if (KeyColorView* key = userlight_keyboardctrl->keyColorView(index)) {
            key->setBackgroundColor(before);
        }
    }
    colourBeforePanel_.clear();
    showColour(initial);
    showPaintState();
}

// Only the R/G/B field tags count. Offset 0 is red, 1 is green, and any other is blue.
void KeyboardViewUserLight::controlTextDidChange(int tag, const QString& text) {
    if (tag < kColorFieldFirstTag || tag > kColorFieldLastTag) {
        return;
    }
    ColorNumberField* field = userlight_edit_color->field(tag - kColorFieldFirstTag);
    // When the typed text is not an accepted value, colorFieldValue gives a replacement, and the
    // field is rewritten with it.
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

// A zero argument takes that channel from the fields. The fields already hold the typed value, so
// typing 0 in green still gives green 0; for example, (0, 0, 200) with fields 10/0/200 gives
// 10/0/200.
void KeyboardViewUserLight::setUserLightRGBValue(int r_value, int g_value, int b_value) {
    const lightcolor::RgbColor fields = userlight_edit_color->color();
    // Each channel that is not zero overrides the field's value; the others come from the fields.
    const lightcolor::RgbColor colour{r_value != 0 ? r_value : fields.r,
                                      g_value != 0 ? g_value : fields.g,
                                      b_value != 0 ? b_value : fields.b};
    // The fields already show the colour (the one being typed in too); the swatch, the hex
    // field and the brush follow.
    const QColor screen = lightcolor::screenColor(colour);
    userlight_colors->setSwatchColor(screen);
    userlight_keyboardctrl->setBrushColor(screen);
    userlight_edit_hex->setText(hexText(screen));
    paintMarkedKeys(screen, false);
}

// ---- Marking ----

void KeyboardViewUserLight::markAllKeys() { userlight_keyboardctrl->setAllChecks(true); }

// Escape and the "None" button both end here.
void KeyboardViewUserLight::clearMarks() { userlight_keyboardctrl->setAllChecks(false); }

// Collects the layout indexes of keys whose key code belongs to the group. add is true when Shift
// was held, and it is passed on to setCheckedKeys with the indexes.
void KeyboardViewUserLight::markKeyGroup(KeyGroup group, bool add) {
    std::vector<int> indexes;
    for (const KeyData& key : userlight_keyboardctrl->kbKeyArrayHover()) {
        if (inKeyGroup(group, key.keycode)) {
            indexes.push_back(key.index);
        }
    }
    userlight_keyboardctrl->setCheckedKeys(indexes, add);
}

void KeyboardViewUserLight::markUncolouredKeys(bool add) {
    std::vector<int> indexes;
    for (const KeyData& key : userlight_keyboardctrl->kbKeyArrayHover()) {
        // Black counts as uncoloured, the same rule applyUserLightKeyColor uses when storing.
        if (userlight_keyboardctrl->keyColor(key.index) == QColor(Qt::black)) {
            indexes.push_back(key.index);
        }
    }
    userlight_keyboardctrl->setCheckedKeys(indexes, add);
}

// Can be called through marksChanged before the count label is built, hence the null check.
void KeyboardViewUserLight::showMarkCount() {
    if (userlight_mark_count == nullptr) {
        return;
    }
    userlight_mark_count->setText(
        uiText(kTextMarkedCount).arg(static_cast<int>(userlight_keyboardctrl->checkedKeys().size())));
}

// ---- Painting tools ----

void KeyboardViewUserLight::setPaintTool(KeyboardUserLightView::Tool tool) {
    using Tool = KeyboardUserLightView::Tool;
    // The tool in use before the eyedropper is remembered only when switching into it from another
    // tool, so choosing the eyedropper twice never makes the eyedropper its own tool to return to.
    if (tool == Tool::eyedropper && userlight_keyboardctrl->tool() != Tool::eyedropper) {
        toolBeforeEyedropper_ = userlight_keyboardctrl->tool();
    }
    userlight_keyboardctrl->setTool(tool);
    // Exactly one of the three checkable tool buttons ends up checked; fill is never checked.
    userlight_btn_tool_mark->setChecked(tool == Tool::mark);
    userlight_btn_tool_brush->setChecked(tool == Tool::brush);
    userlight_btn_tool_eyedropper->setChecked(tool == Tool::eyedropper);
}

// A picked colour becomes the current colour without painting any key, and the previous tool comes
// back.
void KeyboardViewUserLight::eyedropperPicked(const QColor& colour) {
    colourBeforePanel_.clear();
    showColour(colour);
    setPaintTool(toolBeforeEyedropper_);
}

// The reverse of painting the marks: every key that is not marked takes the current colour, and
// marked keys keep theirs.
void KeyboardViewUserLight::fillUnmarkedKeys() {
    colourBeforePanel_.clear();
    const QColor colour = currentColour();
    for (const KeyData& key : userlight_keyboardctrl->kbKeyArrayHover()) {
        KeyColorView* view = userlight_keyboardctrl->keyColorView(key.index);
        if (view != nullptr && !userlight_keyboardctrl->selectKeyView(key.index)->keyCheck()) {
            view->setBackgroundColor(colour);
        }
    }
    showPaintState();
}

void KeyboardViewUserLight::hexColorEdited(const QString& text) {
    // Accepts six hex digits with or without a leading '#', after trimming spaces; "ff8000" and
    // "#FF8000" both match, while shorter text being typed does not.
    static const QRegularExpression kHexColour(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
    const QRegularExpressionMatch match = kHexColour.match(text.trimmed());
    if (!match.hasMatch()) {
        return;
    }
    // The '#' is always added back, so QColor parses the text in its "#RRGGBB" form.
    const QColor colour(QLatin1Char('#') + match.captured(1));
    userlight_colors->setSwatchColor(colour);
    userlight_edit_color->setColor(lightcolor::storedColor(colour));
    userlight_keyboardctrl->setBrushColor(colour);
    // The hex field is not rewritten while the user types; editingFinished puts it in canonical
    // form afterwards.
    paintMarkedKeys(colour, false);
}

// Can be called before the state line exists (pictureSettled and paintMarkedKeys are reached
// during building), hence the null check.
void KeyboardViewUserLight::showPaintState() {
    if (userlight_paint_state == nullptr) {
        return;
    }
    userlight_paint_state->setText(hasUnappliedPaint() ? uiText(kTextNotApplied) : QString());
}

// Clears the picture and counts the cleared picture as applied, without touching the store.
void KeyboardViewUserLight::resetKeyColor() {
    userlight_keyboardctrl->resetKeyColor();
    pictureSettled();
}
