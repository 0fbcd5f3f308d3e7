#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewText.h"

// Puts the texts of the current language on the window. The pages add their own controls;
// the lists whose texts depend on the language are rebuilt here, which selects their rows.

void KeyboardViewController::LanguageSwicth() {
    keyboardTitle = uiText(kTitleTextKey);
    window()->setWindowTitle(keyboardTitle);
    labelCustomKeyControls();
    loadKeyProfile();
    initLightTableData();
    loadLightModeData();
}
