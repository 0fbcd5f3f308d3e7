#include "View/KeyboardVIew/KeyboardAccessPanel.h"
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/KeyboardViewMacro.h"
#include "View/KeyboardVIew/KeyboardViewText.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"

// Puts the texts of the current language on the window: the title, then each page in turn
// (key, macro, lighting, user lighting, settings). Lists whose texts depend on the language are
// rebuilt by their pages, which selects their rows: the profile list before the effect list.

void KeyboardViewController::LanguageSwicth() {
    keyboardTitle = uiText(kTitleTextKey);
    window()->setWindowTitle(keyboardTitle);
    for (KeyboardPage* page :
         {static_cast<KeyboardPage*>(keyPage_.get()), static_cast<KeyboardPage*>(macroPage_.get()),
          static_cast<KeyboardPage*>(lightPage_.get()), static_cast<KeyboardPage*>(userLightPage_.get()),
          static_cast<KeyboardPage*>(configPage_.get())}) {
        page->applyLanguage();
    }
    // The Fn switch colours follow the stored mode again.
    keyPage_->loadFnSwitchMode();
    access_panel->applyLanguage();
    layoutHomeView();
}
