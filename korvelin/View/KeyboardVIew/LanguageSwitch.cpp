#include <functional>
#include <vector>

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
    for (const std::function<void()>& step : languageSteps()) {
        step();
    }
}

std::vector<std::function<void()>> KeyboardViewController::languageSteps() {
    std::vector<std::function<void()>> steps;
    steps.emplace_back([this] {
        useQtTexts(curLanguage());
        keyboardTitle = uiText(kTitleTextKey);
        window()->setWindowTitle(keyboardTitle);
    });
    steps.emplace_back([this] { keyPage().applyLanguage(); });
    steps.emplace_back([this] { macroPage().applyLanguage(); });
    steps.emplace_back([this] { lightPage().applyLanguage(); });
    steps.emplace_back([this] { userLightPage().applyLanguage(); });
    steps.emplace_back([this] { configPage().applyLanguage(); });
    steps.emplace_back([this] {
        // The Fn switch colours follow the stored mode again.
        keyPage().loadFnSwitchMode();
        access_panel->applyLanguage();
        showEditHistory();
        layoutHomeView();
        showPageButtonTexts();
        refreshAccessibleTexts(this);
    });
    return steps;
}
