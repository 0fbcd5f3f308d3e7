#pragma once

// The window content over the virtual keyboard, connected and past the home view; and a walk
// over the accessibility tree.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "Helper/NotificationCenter.h"
#include "Language/LanguageText.h"
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "VirtualConfigKeyboard.h"
#include "VirtualKeyboardSource.h"

namespace a11ytest {

inline constexpr int kWaitMs = 20000;
// Positions of the settings page's language box.
inline constexpr int kLanguageEnglishRow = 0;
inline constexpr int kLanguageSimplifiedChineseRow = 1;

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataHome_.isValid());
        ::setenv("XDG_DATA_HOME", dataHome_.path().toLocal8Bit().constData(), 1);
        setCurLanguage(kLanguageEnglish);
        keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
        window_ = std::make_unique<KeyboardViewController>(
            std::make_unique<vkb::VirtualKeyboardSource>(keyboard_), &center_);
        window_->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return window_->initFinish; }, kWaitMs));
        window_->keyboard_connect->click();
        window_->buildPages();
    }
    void TearDown() override {
        window_.reset();
        setCurLanguage(kLanguageEnglish);
        ::unsetenv("XDG_DATA_HOME");
    }

    // The keyboard once every download queued so far has reached it.
    vkb::VirtualConfigKeyboard& settled() {
        EXPECT_TRUE(window_->waitForDownloads()) << "downloads still queued";
        return *keyboard_;
    }

    QTemporaryDir dataHome_;
    NotificationCenter center_;
    std::shared_ptr<vkb::VirtualConfigKeyboard> keyboard_;
    std::unique_ptr<KeyboardViewController> window_;
};

// Calls `visit` for every interface under `root` (root included) that is not invisible.
inline void walkShown(QAccessibleInterface* root,
                      const std::function<void(QAccessibleInterface*)>& visit) {
    if (root == nullptr || !root->isValid() || root->state().invisible) {
        return;
    }
    visit(root);
    for (int i = 0; i < root->childCount(); ++i) {
        walkShown(root->child(i), visit);
    }
}

// Roles of elements the user works with.
inline bool interactive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::MenuItem: return true;
    default: return false;
    }
}

// A readable path of an interface for failure messages.
inline QString describe(QAccessibleInterface* iface) {
    QString path;
    for (QAccessibleInterface* at = iface; at != nullptr; at = at->parent()) {
        const QString name = at->object() != nullptr ? at->object()->objectName() : QString();
        path.prepend(
            QStringLiteral("/%1[%2]").arg(name.isEmpty() ? QStringLiteral("?") : name).arg(at->role()));
        if (at->object() != nullptr && at->object()->isWidgetType() &&
            static_cast<QWidget*>(at->object())->isWindow()) {
            break;
        }
    }
    return path;
}

}  // namespace a11ytest
