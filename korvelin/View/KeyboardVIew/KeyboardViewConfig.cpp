/*
 * Builds and runs the configuration page: the keyboard picture above three cards, for the
 * language, the game-mode switches and reset or restore. initConfigKBLayout creates the widgets
 * and ends with applyLanguage, which puts the texts on them. initLanguageData fills the language
 * list and box. restoreLanguage and comboBoxSelectionDidChange keep the box, the current language
 * and the stored setting in step. The game-mode boxes are always redrawn from the stored switches
 * through showGameModeBoxes. The reset and restore actions ask through alert sheets, change the
 * store through the core's maintenance object, and then have the host reload through
 * loadFactoryState.
 */
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "Core/KeyboardCore.h"
#include "View/KeyboardVIew/control/AccessibleText.h"
#include "View/KeyboardVIew/control/KeyboardLightView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleOption>
#include <QVBoxLayout>

#include <optional>
#include <string>

#include "Catalogue/KeyCode.h"
#include "Language/LanguageText.h"
#include "View/KeyboardVIew/KeyboardViewText.h"
#include "View/KeyboardVIew/control/AlertSheet.h"
#include "View/KeyboardVIew/control/Palette.h"
#include "resources/KorvelinImages.h"

namespace {

// ---- Texts ----
constexpr int kTextKeyboardLighting = 1007;
// Keys into the language texts, looked up with uiText or handed to AlertSheet as title and
// message.
constexpr int kTextLanguage = 603;
constexpr int kTextGameMode = 605;
constexpr int kTextLockCommand = 606;
constexpr int kTextDisabled = 607;
constexpr int kTextOn = 770;
constexpr int kTextResetKeyboard = 610;
constexpr int kTextRestoreFactory = 611;
constexpr int kTextResetWarning = 620;
constexpr int kTextRestoreWarning = 621;
constexpr int kTextRestoreFailed = 640;
constexpr int kTextNothingChanged = 641;
constexpr int kTextStoreUnusable = 642;
constexpr int kTextMoveAsideQuestion = 643;
constexpr int kTextMoveAsideFailed = 644;
constexpr int kTextSettingsNotSaved = 645;
constexpr int kTextStoreNotOpened = 646;
constexpr int kTextRestored = 780;
// Key combinations named on the page as they are printed on the keys, in every language.
constexpr const char* kAltTabCaption = "Alt+Tab";
constexpr const char* kAltF4Caption = "Alt+F4";

// ---- Language list ----
struct LanguageEntry {
    const char* text;  // the language's own name, shown in every language
    int mode;          // language code
};
// The array order gives the box positions. restoreLanguage shows position 0 for an empty stored
// value and stores English, so English must stay first.
constexpr LanguageEntry kLanguages[] = {
    {"English", kLanguageEnglish},
    {"简体中文", kLanguageSimplifiedChinese},
    {"繁体中文", kLanguageTraditionalChinese},
};
// Keys of each map in LanguageListDatas: the shown name under kText, the language code under
// kMode.
const QString kText = QStringLiteral("text");
const QString kMode = QStringLiteral("mode");

// ---- Geometry (points, top-left origin of the page) ----
// The keyboard picture, centred over the settings.
constexpr int kPictureWidth = kKeyboardPictureWidth;
constexpr int kPictureHeight = kKeyboardPictureHeight;
// Centres the picture horizontally: half of what the page width of 1020 leaves beside it.
constexpr int kPictureX = (KeyboardPage::kPageWidth - kPictureWidth) / 2;
constexpr int kPictureY = 24;
// Three cards under the picture, spanning its width: language, game mode, reset.
constexpr int kCardHeight = 184;
// Puts the cards midway in the space left below the picture. For a picture 300 high: 24 + 300 +
// (560 − 24 − 300 − 184) / 2 = 324 + 26 = 350.
constexpr int kCardY = kPictureY + kPictureHeight +
                       (KeyboardPage::kPageHeight - kPictureY - kPictureHeight - kCardHeight) / 2;
constexpr int kCardGap = 20;
constexpr int kLanguageCardWidth = 220;
constexpr int kGameModeCardWidth = 300;
// The reset card takes what is left, so the three cards and their two gaps span exactly the
// picture's width: picture width − 220 − 300 − 40.
constexpr int kResetCardWidth = kPictureWidth - kLanguageCardWidth - kGameModeCardWidth - 2 * kCardGap;
constexpr int kCardPadding = 20;
constexpr int kCardSpacing = 12;
constexpr int kControlHeight = 32;
// Minimum height of each labelled row in the game-mode grid. The rule row has none.
constexpr int kGameModeRowHeight = 28;

// Texts on the cards: text 10.6:1, secondaryText 8.1:1; on the buttons (controlSurface) 9.7:1;
// in the language box (fieldBackground) 13.5:1; disabledText 4.8:1 on the card.
const char* const kCardStyle =
    "QFrame#config_card { background: @cardBackground; border: 1px solid @frame;"
    "  border-radius: 6px; }"
    "QLabel, QCheckBox { background: transparent; color: @text; font-size: 13px; }"
    "QLabel[cardTitle=\"true\"] { font-size: 14px; font-weight: bold; }"
    "QLabel#config_label_alttab, QLabel#config_label_altf4, QLabel#config_label_lockwin {"
    "  color: @secondaryText; }"
    "QLabel#config_label_alttab:disabled, QLabel#config_label_altf4:disabled,"
    "  QLabel#config_label_lockwin:disabled, QCheckBox:disabled { color: @disabledText; }"
    "QFrame#config_rule { background: @frame; border: none; }"
    "QComboBox { background: @fieldBackground; color: @text; border: 1px solid @controlBorder;"
    "  border-radius: 4px; padding: 2px 8px; font-size: 13px; }"
    "QComboBox:hover, QComboBox:focus { border-color: @highlightOrange; }"
    "QComboBox::drop-down { border: none; background: transparent; width: 24px; }"
    "QComboBox::down-arrow { image: none; }"
    "QComboBox QAbstractItemView { background: @fieldBackground; color: @text;"
    "  selection-background-color: @highlightOrange; selection-color: black; }"
    "QPushButton { background: @controlSurface; color: @text; border: 1px solid @controlBorder;"
    "  border-radius: 4px; padding: 0px 12px; font-size: 13px; }"
    "QPushButton:hover { border-color: @highlightOrange; }"
    "QPushButton:pressed { background: @controlSurfacePressed; }";

// The check boxes drawn for the dark page: a framed box, filled with the highlight colour and
// marked when ticked. Contrast: the frame (disabledText) 4.8:1 on the card, the black mark 4.7:1
// on the orange.
class CheckBoxStyle : public QProxyStyle {
public:
    // Returned for both the indicator width and height, so the box is square.
    static constexpr int kIndicatorSize = 16;

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight) {
            return kIndicatorSize;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_IndicatorCheckBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // Only State_On counts as ticked, so a partly checked state is drawn like an unticked box.
        const bool ticked = (option->state & State_On) != 0;
        const bool hovered = (option->state & State_MouseOver) != 0;
        // The half-point inset keeps the 1-point frame inside the indicator rectangle rather than
        // half outside it.
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        // The painter's pen, brush and hints are saved here and restored at the end, so the rest
        // of the check box is drawn with the caller's settings.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The frame turns to the highlight colour on hover as well as when ticked. The fill only
        // changes when ticked.
        painter->setPen(
            QPen(ticked || hovered ? palette::highlightOrange() : palette::disabledText(), 1));
        painter->setBrush(ticked ? palette::highlightOrange() : palette::windowBackground());
        painter->drawRoundedRect(box, 3, 3);
        if (ticked) {
            // The tick's points are fractions of the box, so it scales with the indicator. With
            // the 16-point box inset to 15, the first point lies at x = 0.5 + 0.24 × 15 = 4.1.
            QPainterPath mark;
            mark.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
            mark.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.71);
            mark.lineTo(box.left() + box.width() * 0.77, box.top() + box.height() * 0.31);
            painter->setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(mark);
        }
        painter->restore();
    }
};

// The language box: the style sheet draws it with an empty drop-down area, in which the arrow is
// painted in the text colour.
class LanguageBox : public QComboBox {
public:
    // Matches the 24px drop-down width in kCardStyle, where the sheet leaves the area empty.
    static constexpr int kArrowAreaWidth = 24;

    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override {
        // The base class draws the box first; the arrow is then painted over its empty drop-down
        // area.
        QComboBox::paintEvent(event);
        constexpr qreal kHalfWidth = 4.5;
        constexpr qreal kHeight = 5;
        // The centre of the drop-down area: in a box 180 wide, x = 180 − 12 = 168, and y is half
        // the height.
        const QPointF centre(width() - kArrowAreaWidth / 2.0, height() / 2.0);
        QPainterPath arrow;
        // A downward triangle 9 wide and 5 high, with its top edge 2.5 above the centre.
        arrow.moveTo(centre.x() - kHalfWidth, centre.y() - kHeight / 2);
        arrow.lineTo(centre.x() + kHalfWidth, centre.y() - kHeight / 2);
        arrow.lineTo(centre.x(), centre.y() + kHeight / 2);
        arrow.closeSubpath();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette::text());
        painter.drawPath(arrow);
    }
};

// Every card shares the same top and height; only x and width differ. Each card gets its own copy
// of the resolved style sheet.
QFrame* makeCard(QWidget* page, int x, int width) {
    auto* card = new QFrame(page);
    card->setObjectName(QStringLiteral("config_card"));
    card->setStyleSheet(palette::styleSheet(kCardStyle));
    card->setGeometry(x, kCardY, width, kCardHeight);
    return card;
}

// The property is set on every label, false included, because the sheet's cardTitle rule reads it.
QLabel* makeLabel(const char* name, QWidget* parent, bool cardTitle = false) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setProperty("cardTitle", cardTitle);
    return label;
}

}  // namespace

KeyboardViewConfig::KeyboardViewConfig(const PageContext& context, QWidget* view)
    : KeyboardPage(context, view) {}

KeyboardViewConfig::~KeyboardViewConfig() = default;

// ---- Building ----

void KeyboardViewConfig::initConfigKBLayout() {
    setCurrentKeyboardMaps();

    // The keyboard in its catalogue colours, built like the lighting page's picture.
    config_keyboardctrl = new KeyboardLightView(view());
    config_keyboardctrl->setObjectName(QStringLiteral("config_keyboardctrl"));
    setAccessibleText(config_keyboardctrl, kTextKeyboardLighting);
    buildLightPicture(*config_keyboardctrl, korvelinImage(QStringLiteral("img_keyboard_layout")));
    config_keyboardctrl->move(kPictureX, kPictureY);
    loadColorfulLight(*config_keyboardctrl);

    // Shared by the check boxes; lives as long as the page view.
    auto* checkBoxStyle = new CheckBoxStyle;
    checkBoxStyle->setParent(view());

    // Language card.
    int x = kPictureX;
    QFrame* languageCard = makeCard(view(), x, kLanguageCardWidth);
    config_label_language = makeLabel("config_label_language", languageCard, true);
    combo_language = new LanguageBox(languageCard);
    combo_language->setObjectName(QStringLiteral("combo_language"));
    combo_language->setFixedHeight(kControlHeight);
    combo_language->setCursor(Qt::PointingHandCursor);
    auto* languageLayout = new QVBoxLayout(languageCard);
    languageLayout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    languageLayout->setSpacing(kCardSpacing);
    languageLayout->addWidget(config_label_language);
    languageLayout->addWidget(combo_language);
    languageLayout->addStretch();
    // Only changes the user makes should reach the handler. Code that sets the index blocks the
    // box's signals first, as initLanguageData and restoreLanguage do.
    connect(combo_language, &QComboBox::currentIndexChanged, this,
            &KeyboardViewConfig::comboBoxSelectionDidChange);

    // Game-mode card: the game-mode switch on the title row, its three blocks under a rule.
    x += kLanguageCardWidth + kCardGap;
    QFrame* gameCard = makeCard(view(), x, kGameModeCardWidth);
    config_label_gamemode = makeLabel("config_label_gamemode", gameCard, true);
    config_label_alttab = makeLabel("config_label_alttab", gameCard);
    config_label_alttab->setText(QString::fromLatin1(kAltTabCaption));
    config_label_altf4 = makeLabel("config_label_altf4", gameCard);
    config_label_altf4->setText(QString::fromLatin1(kAltF4Caption));
    config_label_lockwin = makeLabel("config_label_lockwin", gameCard);
    // Ties each member to its object name and its tag. The tag is kept as a widget property and
    // read back by button_action_gamemode.
    struct Box {
        QPointer<QCheckBox>* box;
        const char* name;
        int tag;
    };
    const Box boxes[] = {
        {&config_btn_disable_gamemode, "config_btn_disable_gamemode", kTagGameMode},
        {&config_btn_disable_alttab, "config_btn_disable_alttab", kTagAltTab},
        {&config_btn_disable_altf4, "config_btn_disable_altf4", kTagAltF4},
        {&config_btn_disable_lockwin, "config_btn_disable_lockwin", kTagLockWin},
    };
    for (const Box& b : boxes) {
        auto* box = new QCheckBox(gameCard);
        box->setStyle(checkBoxStyle);
        box->setObjectName(QLatin1String(b.name));
        box->setProperty("tag", b.tag);
        box->setCursor(Qt::PointingHandCursor);
        // Connected to clicked, not toggled. setChecked from showGameModeBoxes emits no clicked,
        // so redrawing the boxes never stores anything.
        connect(box, &QCheckBox::clicked, this, [this, box] { button_action_gamemode(box); });
        *b.box = box;
    }
    auto* rule = new QFrame(gameCard);
    rule->setObjectName(QStringLiteral("config_rule"));
    rule->setFixedHeight(1);
    auto* gameLayout = new QGridLayout(gameCard);
    gameLayout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    gameLayout->setHorizontalSpacing(kCardSpacing);
    gameLayout->setVerticalSpacing(kCardSpacing / 2);
    gameLayout->setColumnStretch(0, 1);
    // An entry with no label marks the row where the rule goes. The grid rows are 0 for the
    // game-mode switch, 1 for the rule, and 2 to 4 for the blocks.
    const struct {
        QLabel* label;
        QCheckBox* box;
    } rows[] = {
        {config_label_gamemode, config_btn_disable_gamemode},
        {nullptr, nullptr},  // the rule
        {config_label_alttab, config_btn_disable_alttab},
        {config_label_altf4, config_btn_disable_altf4},
        {config_label_lockwin, config_btn_disable_lockwin},
    };
    int row = 0;
    for (const auto& r : rows) {
        if (r.label == nullptr) {
            // The rule spans both columns and gets no minimum row height.
            gameLayout->addWidget(rule, row++, 0, 1, 2);
            continue;
        }
        // Column 0 takes the spare width, which pushes each box to the right edge beside its
        // label.
        gameLayout->setRowMinimumHeight(row, kGameModeRowHeight);
        gameLayout->addWidget(r.label, row, 0);
        gameLayout->addWidget(r.box, row++, 1);
    }
    // After the loop row is 5. Stretching that empty row keeps the five rows packed at the top of
    // the card.
    gameLayout->setRowStretch(row, 1);

    // Reset card.
    x += kGameModeCardWidth + kCardGap;
    QFrame* resetCard = makeCard(view(), x, kResetCardWidth);
    btn_resetmousedata = new QPushButton(resetCard);
    btn_resetmousedata->setObjectName(QStringLiteral("btn_resetmousedata"));
    btn_resetalldata = new QPushButton(resetCard);
    btn_resetalldata->setObjectName(QStringLiteral("btn_resetalldata"));
    auto* resetLayout = new QVBoxLayout(resetCard);
    resetLayout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    resetLayout->setSpacing(kCardSpacing);
    // The members are guarded pointers, so .data() gives the raw pointers that the initializer
    // list needs.
    for (QPushButton* button : {btn_resetmousedata.data(), btn_resetalldata.data()}) {
        button->setFixedHeight(kControlHeight);
        button->setCursor(Qt::PointingHandCursor);
        // Tab focus only, so a mouse click does not leave a focus frame on the button.
        button->setFocusPolicy(Qt::TabFocus);
        resetLayout->addWidget(button);
    }
    resetLayout->addStretch();
    connect(btn_resetmousedata, &QPushButton::clicked, this,
            &KeyboardViewConfig::button_action_config_resetkey);
    connect(btn_resetalldata, &QPushButton::clicked, this,
            &KeyboardViewConfig::button_action_config_resetalldata);

    // Every control made above starts without text; this fills it in the current language.
    applyLanguage();
}

void KeyboardViewConfig::initLanguageData() {
    // The list data is rebuilt even when the box does not exist yet. restoreLanguage and
    // comboBoxSelectionDidChange read codes from this list by position.
    LanguageListDatas.clear();
    for (const LanguageEntry& entry : kLanguages) {
        LanguageListDatas.append(
            QVariantMap{{kText, QString::fromUtf8(entry.text)}, {kMode, entry.mode}});
    }
    if (combo_language == nullptr) {
        return;
    }
    // Blocked so that clear and addItem do not reach comboBoxSelectionDidChange and store a
    // language.
    const QSignalBlocker quiet(combo_language);
    combo_language->clear();
    for (const QVariantMap& entry : LanguageListDatas) {
        combo_language->addItem(entry.value(kText).toString());
    }
    // The box shows nothing until restoreLanguage picks the stored position.
    combo_language->setCurrentIndex(-1);
}

void KeyboardViewConfig::applyLanguage() {
    const struct {
        QLabel* label;
        int key;
    } labels[] = {
        {config_label_language, kTextLanguage},
        {config_label_gamemode, kTextGameMode},
        {config_label_lockwin, kTextLockCommand},
    };
    // Controls not built yet, or already destroyed (the guarded pointers are then null), are
    // skipped.
    for (const auto& l : labels) {
        if (l.label != nullptr) {
            l.label->setText(uiText(l.key));
        }
    }
    if (btn_resetmousedata != nullptr) {
        btn_resetmousedata->setText(uiText(kTextResetKeyboard));
    }
    if (btn_resetalldata != nullptr) {
        btn_resetalldata->setText(uiText(kTextRestoreFactory));
    }
    // The game-mode box reads "On" (ticked: game mode on); each block reads "Disabled" (ticked:
    // the combination is blocked). Assistive tools name a box after its row.
    const struct {
        QCheckBox* box;
        QLabel* row;
        int key;
    } boxes[] = {
        {config_btn_disable_gamemode, config_label_gamemode, kTextOn},
        {config_btn_disable_alttab, config_label_alttab, kTextDisabled},
        {config_btn_disable_altf4, config_label_altf4, kTextDisabled},
        {config_btn_disable_lockwin, config_label_lockwin, kTextDisabled},
    };
    for (const auto& b : boxes) {
        if (b.box != nullptr) {
            b.box->setText(uiText(b.key));
            if (b.row != nullptr) {
                // Assistive tools then read the row and the state together, such as "Alt+Tab"
                // followed by the box's text.
                b.box->setAccessibleName(b.row->text() + QLatin1Char(' ') + b.box->text());
            }
        }
    }
}

// ---- Language ----

void KeyboardViewConfig::restoreLanguage() {
    // Shows a position without choosing it. A null box is skipped, and −1 leaves no row selected.
    const auto showPosition = [this](int position) {
        if (combo_language != nullptr) {
            // A restore is not a choice: the box's change handler stays out of it.
            const QSignalBlocker quiet(combo_language);
            combo_language->setCurrentIndex(position);
        }
    };
    korvelin::SystemSettingsModel& system = core().system();
    const std::optional<std::string> stored = system.language();
    // With no stored value at all, the box and the current language are left as they are.
    if (!stored) {
        return;
    }
    if (stored->empty()) {
        // An empty value selects English, as the language list shows, and stores it: in the
        // row that is there, or in a new one when there is none.
        showPosition(0);
        // The page switches to English before storing. If the store fails, the page stays in
        // English and the host shows its notice.
        setCurLanguage(kLanguageEnglish);
        if (system.setLanguage(kLanguageEnglish) != korvelin::EditResult::done) {
            host().showNotStored();
        }
        return;
    }
    // The stored string must equal the decimal form of a listed code exactly. A code of 2 matches
    // only "2", not "02" or " 2".
    for (int position = 0; position < LanguageListDatas.size(); ++position) {
        const int language = LanguageListDatas[position].value(kMode).toInt();
        if (*stored == std::to_string(language)) {
            showPosition(position);
            setCurLanguage(language);
            return;
        }
    }
    // Any other value: no position, and the current language stays.
    showPosition(-1);
}

void KeyboardViewConfig::comboBoxSelectionDidChange(int index) {
    // Choices are ignored until the host's initialisation is finished, and during a restore, which
    // clears the flag. Index −1 (the box cleared) and out-of-range indexes are ignored too.
    if (!host().initFinished() || index < 0 || index >= LanguageListDatas.size()) {
        return;
    }
    const int language = LanguageListDatas[index].value(kMode).toInt();
    // The language is applied before it is stored. If the store fails, restoreLanguage puts the
    // box and the current language back to the stored value.
    setCurLanguage(language);
    if (core().system().setLanguage(language) != korvelin::EditResult::done) {
        restoreLanguage();  // the box and the texts stay in the stored language
        host().showNotStored();
        return;
    }
    // The host is only told of the switch once the new language is stored.
    host().LanguageSwicth();
}

// ---- Game mode ----

QCheckBox* KeyboardViewConfig::gameModeBox(int tag) const {
    // Maps a tag to its box. An unknown tag, or a box not built yet, gives null.
    switch (tag) {
    case kTagGameMode: return config_btn_disable_gamemode;
    case kTagAltTab: return config_btn_disable_alttab;
    case kTagAltF4: return config_btn_disable_altf4;
    case kTagLockWin: return config_btn_disable_lockwin;
    default: return nullptr;
    }
}

void KeyboardViewConfig::showGameModeBoxes(const GameModeBoxes& boxes) {
    // Keeps the state last shown. The boxes are set from the argument, not from the store.
    gameModeBoxes = boxes;
    const struct {
        int tag;
        bool on;
    } states[] = {{kTagGameMode, boxes.gameMode},
                  {kTagAltTab, boxes.altTab},
                  {kTagAltF4, boxes.altF4},
                  {kTagLockWin, boxes.lockWin}};
    for (const auto& s : states) {
        if (QCheckBox* box = gameModeBox(s.tag)) {
            box->setChecked(s.on);
            // The blocks only act in game mode: without it they cannot be changed.
            box->setEnabled(s.tag == kTagGameMode || boxes.gameMode);
        }
    }
    // Only the three block labels follow game mode. The game-mode label stays enabled.
    for (QLabel* label :
         {config_label_alttab.data(), config_label_altf4.data(), config_label_lockwin.data()}) {
        if (label != nullptr) {
            label->setEnabled(boxes.gameMode);
        }
    }
}

GameModeBoxes KeyboardViewConfig::storedGameModeBoxes() const {
    const korvelin::GameModeSwitches stored = core().system().gameMode();
    if (!stored.gameMode) {
        return {};  // the stored blocks wait for game mode
    }
    // The blocks show their stored values only while game mode is stored on.
    return {true, stored.blockAltTab, stored.blockAltF4, stored.blockWin};
}

// Shows the stored switches, then has the system settings downloaded to the keyboard.
// showStoredGameMode below only shows them.
void KeyboardViewConfig::loadGameModeData() {
    showGameModeBoxes(storedGameModeBoxes());
    core().system().download();
}

void KeyboardViewConfig::showStoredGameMode() { showGameModeBoxes(storedGameModeBoxes()); }

void KeyboardViewConfig::button_action_gamemode(QCheckBox* sender) {
    if (sender != nullptr) {
        // Reads back the tag property set on each box in initConfigKBLayout.
        configGameMode(sender->property("tag").toInt());
    }
}

void KeyboardViewConfig::configGameMode(int type) {
    const QCheckBox* box = gameModeBox(type);
    // Called from the clicked signal, so the box already shows the user's new state. A missing box
    // counts as unticked.
    const bool ticked = box != nullptr && box->isChecked();
    korvelin::SystemSettingsModel& system = core().system();
    // Starts as done, so the unknown-tag case never shows the not-stored notice.
    korvelin::EditResult result = korvelin::EditResult::done;
    switch (type) {
    case kTagGameMode: result = system.setGameMode(ticked); break;
    case kTagAltTab: result = system.setGameModeBlock(korvelin::GameModeBlock::altTab, ticked); break;
    case kTagAltF4: result = system.setGameModeBlock(korvelin::GameModeBlock::altF4, ticked); break;
    case kTagLockWin: result = system.setGameModeBlock(korvelin::GameModeBlock::win, ticked); break;
    default: system.download(); break;  // nothing to store; the keyboard is sent the settings
    }
    // Game mode switched on brings the blocks back as stored; switched off, or a block changed
    // without it, shows them clear while they stay stored.
    showGameModeBoxes(storedGameModeBoxes());
    if (result != korvelin::EditResult::done) {
        host().showNotStored();
    }
}

// ---- Reset and restore ----

void KeyboardViewConfig::button_action_config_resetkey() { configResetKeys(); }

void KeyboardViewConfig::configResetKeys() {
    // Asks through the context's alert parent. The guarded page pointer keeps a late answer from
    // reaching a destroyed page, and only yes resets.
    AlertSheet::askYesNo(context().alertParent, kTextResetKeyboard, kTextResetWarning,
                         [page = QPointer<KeyboardViewConfig>(this)](bool yes) {
                             if (page != nullptr && yes) {
                                 page->resetCurrentProfile();
                             }
                         })
        ->setAboutKeyboard(true);
}

void KeyboardViewConfig::resetCurrentProfile() {
    korvelin::StoreMaintenance& maintenance = core().maintenance();
    const std::int64_t profile = core().currentProfile();
    // Whether the store is open is read once. It decides both whether the reset is stored and
    // whether feedback is shown.
    const bool stored = maintenance.fileState() == korvelin::StoreFileState::open;
    // Stops only when an open store fails the reset. With no open store, the profile is still
    // reselected and its lighting shown, without feedback.
    if (stored && maintenance.resetProfile(profile) != korvelin::EditResult::done) {
        host().showNotStored();  // nothing was reset, nothing is sent
        return;
    }
    host().selectProfile(profile);
    // The reset marked effect 3 and forgot the user's last lighting: the page and the keyboard
    // follow.
    host().showProfileLighting();
    if (korvelin::StoreMaintenance::resetTouchesSystemSettings(profile)) {
        // Profile 1's reset also put the game-mode switches back to off: the boxes and the
        // keyboard follow.
        loadGameModeData();
    }
    // Feedback is shown only when the reset went through an open store.
    if (stored) {
        host().showFeedback(kTextRestored);
    }
}

void KeyboardViewConfig::button_action_config_resetalldata() { configResetAllDatas(); }

void KeyboardViewConfig::configResetAllDatas() {
    // Only an open store is offered a restore. An unusable store is offered to be moved aside
    // instead, and any other state gets a warning that settings are not saved.
    const korvelin::StoreFileState state = core().maintenance().fileState();
    if (state != korvelin::StoreFileState::open) {
        if (state == korvelin::StoreFileState::unusable) {
            offerToMoveUnusableStore();
        } else {
            AlertSheet::showMessage(context().alertParent, AlertSheet::Style::warning,
                                    kTextRestoreFailed, kTextSettingsNotSaved);
        }
        return;
    }
    AlertSheet::askYesNo(context().alertParent, kTextRestoreFactory, kTextRestoreWarning,
                         [page = QPointer<KeyboardViewConfig>(this)](bool yes) {
                             if (page != nullptr && yes) {
                                 page->restoreFactorySettings();
                             }
                         })
        ->setAboutKeyboard(true);
}

void KeyboardViewConfig::restoreFactorySettings() {
    korvelin::StoreMaintenance& maintenance = core().maintenance();
    // Checked again, because the store's state may have changed while the question was open.
    if (maintenance.fileState() != korvelin::StoreFileState::open) {
        return;
    }
    // Language choices wait while the store is replaced and loaded.
    const bool finished = host().initFinished();
    // The old flag is saved and then restored, not simply set to true afterwards, so a restore
    // started before initialisation finished leaves it unfinished.
    host().setInitFinished(false);
    if (maintenance.restoreFactory() != korvelin::EditResult::done) {
        // When the restore fails, the flag goes back before the warning. The store and the page
        // are left as they were.
        host().setInitFinished(finished);
        AlertSheet::showMessage(context().alertParent, AlertSheet::Style::warning, kTextRestoreFailed,
                                kTextNothingChanged);
        return;
    }
    // The store is reopened through the host before the lists and the keyboard are reloaded from
    // it.
    host().initSQLite();
    loadFactoryState();
    host().setInitFinished(finished);
    host().showFeedback(kTextRestored);
}

void KeyboardViewConfig::reportStoreNotOpened() {
    // An open store and the none state report nothing. An unusable store leads to the offer to
    // move it aside, and only notOpened shows the warning.
    switch (core().maintenance().fileState()) {
    case korvelin::StoreFileState::open:
    case korvelin::StoreFileState::none: return;
    case korvelin::StoreFileState::unusable: offerToMoveUnusableStore(); return;
    case korvelin::StoreFileState::notOpened: break;
    }
    AlertSheet::showMessage(context().alertParent, AlertSheet::Style::warning, kTextStoreNotOpened,
                            kTextSettingsNotSaved);
}

void KeyboardViewConfig::offerToMoveUnusableStore() {
    // Returns quietly unless the store is unusable, so every caller can reach this without
    // checking first.
    if (core().maintenance().fileState() != korvelin::StoreFileState::unusable) {
        return;
    }
    AlertSheet::askYesNo(context().alertParent, kTextStoreUnusable, kTextMoveAsideQuestion,
                         [page = QPointer<KeyboardViewConfig>(this)](bool yes) {
                             if (page != nullptr && yes) {
                                 page->moveUnusableStoreAside();
                             }
                         });
}

void KeyboardViewConfig::moveUnusableStoreAside() {
    korvelin::StoreMaintenance& maintenance = core().maintenance();
    // Checked again, because the state may have changed before the user answered.
    if (maintenance.fileState() != korvelin::StoreFileState::unusable) {
        return;
    }
    // When the move fails, the warning is shown and nothing else changes, including the
    // initialisation flag.
    if (!maintenance.moveUnusableFileAside()) {
        AlertSheet::showMessage(context().alertParent, AlertSheet::Style::warning, kTextMoveAsideFailed,
                                kTextSettingsNotSaved);
        return;
    }
    const bool finished = host().initFinished();
    host().setInitFinished(false);
    // A fresh store is opened after the move. If it does not come up open, the flag is restored
    // and a warning is shown.
    host().initSQLite();
    if (maintenance.fileState() != korvelin::StoreFileState::open) {
        host().setInitFinished(finished);
        AlertSheet::showMessage(context().alertParent, AlertSheet::Style::warning, kTextRestoreFailed,
                                kTextSettingsNotSaved);
        return;
    }
    // Reloads the page like a factory restore but shows no feedback.
    loadFactoryState();
    host().setInitFinished(finished);
}

void KeyboardViewConfig::loadFactoryState() {
    // Selections are cleared first, so the lists are not left pointing at rows from the old store
    // when they are rebuilt. Next come the profiles, the user's key lighting, the factory profile
    // and the macros, and last the keyboard's tables.
    host().clearListSelections();
    host().getAllProfile();
    host().resetUserLightKeyColor();
    host().selectProfile(korvelin::StoreMaintenance::kFactoryProfile);
    host().initMacroList();
    // The keyboard forgets what the old store gave it: the (empty) macro table and the Fn layer
    // follow the top layer, lighting and system settings sent above.
    core().maintenance().downloadFactoryTables();
}
