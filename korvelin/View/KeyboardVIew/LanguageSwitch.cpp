#include "View/KeyboardVIew/KeyboardAccessPanel.h"
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/KeyboardViewMacro.h"
#include "View/KeyboardVIew/KeyboardViewText.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"
#include "View/KeyboardVIew/QtTexts.h"
#include "View/KeyboardVIew/control/AccessibleText.h"

// Puts the texts of the current language on the window: the title, then each page in turn
// (key, macro, lighting, user lighting, settings). Lists whose texts depend on the language are
// rebuilt by their pages, which selects their rows: the profile list before the effect list.

void KeyboardViewController::LanguageSwicth() {
    useQtTexts(curLanguage());
    keyboardTitle = uiText(kTitleTextKey);
    window()->setWindowTitle(keyboardTitle);
    for (KeyboardPage* page :
         {static_cast<KeyboardPage*>(&keyPage()), static_cast<KeyboardPage*>(&macroPage()),
          static_cast<KeyboardPage*>(&lightPage()), static_cast<KeyboardPage*>(&userLightPage()),
          static_cast<KeyboardPage*>(&configPage())}) {
        page->applyLanguage();
    }
    // The Fn switch colours follow the stored mode again.
    keyPage().loadFnSwitchMode();
    access_panel->applyLanguage();
    showEditHistory();
    layoutHomeView();
    showPageButtonTexts();
    refreshAccessibleTexts(this);
}
