#pragma once

#include "View/KeyboardVIew/KeyboardPage.h"
#include "View/KeyboardVIew/KeyboardViewSendKeyData.h"

// The settings page: the interface language, the game-mode switches, the reset of the current
// profile, the restore of the factory settings and the page's keyboard picture.
class KeyboardViewConfig : public KeyboardPage {
    Q_OBJECT

public:
    KeyboardViewConfig(const PageContext& context, QWidget* view);
    ~KeyboardViewConfig() override;

    void applyLanguage() override;

    void initConfigKBLayout();
    void initLanguageData();
    // Sets the game-mode boxes from the stored switches and sends the system settings.
    void loadGameModeData();
    // Reads the stored language into curLanguage (and the language list).
    void restoreLanguage();

    // The game-mode check boxes as the system settings send them.
    GameModeBoxes gameModeBoxes;
};
