// Every text of the window can be read: on each page, text drawn by a control as it stands and
// by the same control when it cannot be used has a contrast of at least 4.5:1 against what is
// painted behind it (greyed texts included: the user still has to read what a control would do).

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <sstream>
#include <string>

#include "A11yWindow.h"
#include "Painted.h"
#include "TextAreas.h"
#include "View/KeyboardVIew/PageContext.h"
#include "View/KeyboardVIew/control/AlertSheet.h"
#include "View/KeyboardVIew/control/FeedbackLine.h"

namespace {

constexpr double kLeastContrast = 4.5;

struct Page {
    const char* name;
    int number;  // Ctrl+number shows it
};

const Page kPages[] = {
    {"home", 1}, {"keys", 2}, {"macros", 3}, {"lighting", 4}, {"user lighting", 5}, {"settings", 6},
};

class Contrast : public a11ytest::Window, public ::testing::WithParamInterface<Page> {
protected:
    void show(const Page& page) {
        QTest::keyClick(window_.get(), static_cast<Qt::Key>(Qt::Key_0 + page.number),
                        Qt::ControlModifier);
        if (page.number != 1) {
            ASSERT_FALSE(window_->nodevice_view->isVisible()) << page.name;
        }
        // No focus ring: it would count as the text colour of the control it surrounds.
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    }

    // Every text of `window` whose contrast is below the least, one line each.
    static std::string unreadable(QWidget* window, const char* state) {
        const QImage image = window->grab().toImage();
        std::ostringstream lines;
        for (const painted::TextArea& at : painted::textAreas(window)) {
            const painted::Colours colours = painted::measure(image, at.area);
            if (colours.ratio() < kLeastContrast) {
                lines << state << ' ' << at.widget->metaObject()->className() << " \""
                      << at.widget->objectName().toStdString() << "\" \"" << at.text.toStdString()
                      << "\": " << colours.text.name().toStdString() << " on "
                      << colours.background.name().toStdString() << " = " << colours.ratio() << ":1\n";
            }
        }
        return lines.str();
    }

    // The same, with every control that shows text made unusable (then usable again).
    static std::string unreadableDisabled(QWidget* window) {
        std::vector<QWidget*> disabled;
        for (const painted::TextArea& at : painted::textAreas(window)) {
            if (at.widget->isEnabled()) {
                at.widget->setEnabled(false);
                disabled.push_back(at.widget);
            }
        }
        std::string lines = unreadable(window, "disabled");
        for (QWidget* widget : disabled) widget->setEnabled(true);
        return lines;
    }
};

TEST_P(Contrast, TextsOfThePageReadInEveryState) {
    show(GetParam());
    const std::string shown = unreadable(window_.get(), "as shown");
    EXPECT_TRUE(shown.empty()) << GetParam().name << ":\n" << shown;
    const std::string disabled = unreadableDisabled(window_.get());
    EXPECT_TRUE(disabled.empty()) << GetParam().name << ":\n" << disabled;
}

// The messages over the pages: the feedback line (a confirmation and a failure) and the
// alerts of both kinds, each with its buttons.
TEST_F(Contrast, MessagesRead) {
    show(kPages[1]);
    window_->showFeedback(PageHost::kTextNotStored);
    ASSERT_TRUE(window_->feedback_line->isVisible());
    const std::vector<painted::TextArea> areas = painted::textAreas(window_.get());
    ASSERT_TRUE(std::any_of(areas.begin(), areas.end(), [this](const painted::TextArea& at) {
        return at.widget == window_->feedback_line;
    }));
    std::string lines = unreadable(window_.get(), "confirmation");
    window_->showFailure(PageHost::kTextNotStored);
    ASSERT_TRUE(window_->feedback_line->showsFailure());
    lines += unreadable(window_.get(), "failure");
    EXPECT_TRUE(lines.empty()) << lines;

    for (const AlertSheet::Style style : {AlertSheet::Style::warning, AlertSheet::Style::information}) {
        auto* alert = new AlertSheet(style, AlertSheet::Buttons::yesNo,
                                     QString::fromStdString(languageText(PageHost::kTextNotStored)),
                                     QString::fromStdString(languageText(PageHost::kTextNotStored)),
                                     window_.get());
        alert->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        lines = unreadable(alert, "alert") + unreadableDisabled(alert);
        EXPECT_TRUE(lines.empty()) << lines;
        alert->reject();
        delete alert;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, Contrast, ::testing::ValuesIn(kPages), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

}  // namespace
