#pragma once

#include <QList>
#include <QPointer>
#include <QVariantMap>

#include "View/KeyboardVIew/KeyboardPage.h"
#include "View/KeyboardVIew/KeyboardViewSendKeyData.h"

class KeyboardLightView;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// The settings page: the interface language, the game-mode switches, the reset of the current
// profile, the restore of the factory settings and the page's keyboard picture. Also offers to
// move a store file that cannot be used aside, so that the program can start with factory
// settings.
class KeyboardViewConfig : public KeyboardPage {
    Q_OBJECT

public:
    // Tags of the game-mode check boxes; each selects the setting its box changes.
    static constexpr int kTagGameMode = 0;
    static constexpr int kTagAltTab = 1;
    static constexpr int kTagAltF4 = 2;
    static constexpr int kTagLockWin = 3;

    KeyboardViewConfig(const PageContext& context, QWidget* view);
    ~KeyboardViewConfig() override;

    void applyLanguage() override;

    // ---- Building ----
    // Lays out the page's controls and keeps the place of its keyboard picture.
    void initConfigKBLayout();
    // Fills the language list and the language box.
    void initLanguageData();

    // ---- Language ----
    // Reads the stored language into curLanguage and shows its position in the language box.
    // An empty value selects English and stores it; an unknown value leaves the box without a
    // selection and curLanguage unchanged.
    void restoreLanguage();
    // A position of the language box was chosen: once the connection is loaded, makes it the
    // interface language, stores it and switches the window's texts.
    void comboBoxSelectionDidChange(int index);

    // ---- Game mode ----
    // Sets the game-mode boxes from the stored switches and sends the system settings.
    void loadGameModeData();
    // Sets the game-mode boxes from the stored switches; nothing is sent.
    void showStoredGameMode();
    void button_action_gamemode(QCheckBox* sender);
    // Stores the switch of the box tagged `type` and sends the system settings (any other type
    // stores nothing and sends them too); the boxes then show the stored switches. A refused
    // write is said and sends nothing.
    void configGameMode(int type);

    // ---- Reset and restore ----
    void button_action_config_resetkey();
    // Asks, then resets the current profile and selects it again, with its lighting.
    void configResetKeys();
    void button_action_config_resetalldata();
    // Asks, then returns the whole store to its factory contents and loads it as at a first
    // connection. A failed restore changes nothing and says so. Without an open store it
    // offers to move an unusable file aside instead.
    void configResetAllDatas();
    // Tells the user when the store is not open: an unusable file is offered to be moved aside;
    // a file that could not be opened (locked, no permission, ...) is reported with the warning
    // that changes will not be saved.
    void reportStoreNotOpened();
    // When the store was refused because its file cannot be used, asks whether to move the
    // file aside (renamed, never deleted) and start on a new store with factory settings.
    void offerToMoveUnusableStore();

    // The game-mode check boxes as the system settings send them (in step with the boxes).
    GameModeBoxes gameModeBoxes;
    // The language box's entries, {"text", "mode"} in box order.
    QList<QVariantMap> LanguageListDatas;

    // ---- Widgets ----
    QPointer<QLabel> config_label_language;
    QPointer<QComboBox> combo_language;
    QPointer<QPushButton> btn_resetmousedata;
    QPointer<QPushButton> btn_resetalldata;
    QPointer<QLabel> config_label_gamemode;
    QPointer<QLabel> config_label_alttab;
    QPointer<QLabel> config_label_altf4;
    QPointer<QLabel> config_label_lockwin;
    QPointer<QCheckBox> config_btn_disable_gamemode;
    QPointer<QCheckBox> config_btn_disable_alttab;
    QPointer<QCheckBox> config_btn_disable_altf4;
    QPointer<QCheckBox> config_btn_disable_lockwin;
    // The page's keyboard picture, in catalogue colours.
    QPointer<KeyboardLightView> config_keyboardctrl;

private:
    QCheckBox* gameModeBox(int tag) const;
    // Ticks the four boxes and keeps gameModeBoxes in step.
    void showGameModeBoxes(const GameModeBoxes& boxes);
    // The boxes as the stored switches say: game mode and, while it is on, the stored blocks
    // (all clear without a store).
    GameModeBoxes storedGameModeBoxes() const;
    void resetCurrentProfile();
    void restoreFactorySettings();
    void moveUnusableStoreAside();
    // Loads every page from a store that has just been given its factory contents, as the
    // first connection does (with its downloads), on profile 1.
    void loadFactoryState();
};
