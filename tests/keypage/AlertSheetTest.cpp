// The application's alert sheet: texts in the current language, window modality without
// blocking the caller, and the answer its callback receives for each way of closing it.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "Language/LanguageText.h"
#include "View/KeyboardVIew/control/AlertSheet.h"

namespace {

// Text keys used as messages.
constexpr int kTextCustomKey = 111;
// The three text keys below are used only in the tests further down, in pairs of message and
// information.
constexpr int kTextSelectKey = 112;
constexpr int kTextResetKeyboard = 610;
constexpr int kTextResetQuestion = 620;

// A shown window with one button that counts its clicks.
struct TestWindow {
    // Built as a real, shown window so that modality and mouse clicks act on it the way they would
    // for a user.
    TestWindow() {
        auto* layout = new QVBoxLayout(&window);
        button = new QPushButton(QStringLiteral("Press"), &window);
        layout->addWidget(button);
        // The lambda captures `this`, so a TestWindow must stay where it is while its button can
        // still be clicked.
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.resize(600, 400);
        window.show();
        // Waiting for exposure lets a click sent right after construction reach a mapped window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
    QPushButton* button = nullptr;
    int clicks = 0;
};

// Clicks `widget` through its window, so the click meets the modality rules as a user's would.
void userClick(QWidget* widget) {
    QWindow* handle = widget->window()->windowHandle();
    ASSERT_NE(handle, nullptr);
    // QTest::mouseClick on a QWindow takes a position relative to that window, so the widget's
    // center is mapped from its own coordinates into the top-level window's.
    const QPoint inWindow = widget->mapTo(widget->window(), widget->rect().center());
    QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow);
}

// Delivers pending deferred deletions without running an event loop, so a test can check right
// away whether a closed alert has deleted itself.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class AlertSheetTest : public ::testing::Test {
protected:
    // The tests switch the interface language, so each one restores Simplified Chinese on
    // teardown.
    ~AlertSheetTest() override { setCurLanguage(kLanguageSimplifiedChinese); }

    // Held by unique_ptr so a test can destroy the parent window partway through and watch what
    // happens to the alert.
    std::unique_ptr<TestWindow> parent_ = std::make_unique<TestWindow>();
    std::vector<bool> answers_;
    // Appends every answer the alert reports, so the tests can check both its value and how many
    // calls there were.
    AlertSheet::AnswerHandler record_ = [this](bool accepted) { answers_.push_back(accepted); };
};

TEST_F(AlertSheetTest, TextsComeFromTheCurrentLanguageAndTheMessageIsShownOnce) {
    struct Case {
        int language;
        bool yesNo;
        int messageKey;
        std::optional<int> informationKey;
        QString message;
        QString information;
        QString acceptTitle;
        QString rejectTitle;  // empty: one button
    };
    // A case with an empty rejectTitle is built with showMessage and must show only the accept
    // button. The other cases are built with askYesNo and must show both buttons.
    const Case cases[] = {
        {kLanguageEnglish, false, kTextCustomKey, kTextSelectKey, "Custom Key",
         "Please select a key on the keyboard", "OK", ""},
        {kLanguageSimplifiedChinese, false, kTextCustomKey, std::nullopt,
         QString::fromStdString(languageText(kTextCustomKey, kLanguageSimplifiedChinese)), "",
         "确定", ""},
        {kLanguageEnglish, true, kTextResetKeyboard, kTextResetQuestion, "Reset keyboard",
         "Resetting the keyboard will erase all keyboard data. Continue?", "YES", "NO"},
        {kLanguageSimplifiedChinese, true, kTextResetKeyboard, kTextResetQuestion,
         "重置当前配置", "重置当前配置删除键盘当前数据，是否继续?", "是", "否"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.acceptTitle.toStdString() + " " + c.message.toStdString());
        setCurLanguage(c.language);
        QPointer<AlertSheet> alert =
            c.yesNo ? AlertSheet::askYesNo(&parent_->window, c.messageKey, c.informationKey,
                                           record_)
                    : AlertSheet::showMessage(&parent_->window, AlertSheet::Style::warning,
                                              c.messageKey, c.informationKey, record_);
        ASSERT_TRUE(alert);
        // The alert has to be a child of the parent window that can be found under
        // AlertSheet::kObjectName.
        EXPECT_EQ(alert.data(), parent_->window.findChild<AlertSheet*>(AlertSheet::kObjectName));
        EXPECT_EQ(alert->message(), c.message);
        EXPECT_EQ(alert->informativeText(), c.information);
        // The text appears only inside the sheet, so the alert window itself has no title.
        EXPECT_TRUE(alert->windowTitle().isEmpty());
        // Counts the visible labels that carry the message. Exactly one is allowed, so the message
        // is not shown twice, for example as both title and body.
        int labelsWithMessage = 0;
        for (const QLabel* label : alert->findChildren<QLabel*>()) {
            labelsWithMessage += label->isVisible() && label->text() == c.message;
            if (label->text() == c.information) {
                EXPECT_EQ(label->isVisible(), !c.information.isEmpty());
            }
        }
        EXPECT_EQ(labelsWithMessage, 1);
        EXPECT_EQ(alert->acceptButton()->text(), c.acceptTitle);
        if (c.rejectTitle.isEmpty()) {
            EXPECT_EQ(alert->rejectButton(), nullptr);
            EXPECT_EQ(alert->findChildren<QPushButton*>().size(), 1);
        } else {
            ASSERT_NE(alert->rejectButton(), nullptr);
            EXPECT_EQ(alert->rejectButton()->text(), c.rejectTitle);
        }
        // Closing it and then flushing deferred deletions has to destroy the alert. The QPointer
        // turns null once that happens.
        alert->close();
        flushDeletes();
        EXPECT_FALSE(alert);
    }
}

TEST_F(AlertSheetTest, BlocksOnlyItsParentWindowAndLeavesTheCallerRunning) {
    // A second, separate window, used to show that the alert blocks only its own parent window.
    TestWindow other;
    AlertSheet* alert = AlertSheet::askYesNo(&parent_->window, kTextResetKeyboard,
                                             kTextResetQuestion, record_);
    // open() has returned with the alert up and no answer yet.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
    EXPECT_TRUE(answers_.empty());
    // The alert is modal to its parent window only and is the active modal widget. It sits at the
    // parent's top edge and is centered horizontally, with one pixel allowed for rounding.
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(QApplication::activeModalWidget(), alert);
    EXPECT_EQ(alert->geometry().top(), parent_->window.geometry().top());
    EXPECT_LE(std::abs(alert->geometry().center().x() - parent_->window.geometry().center().x()), 1);

    // The click on the parent is swallowed by the modality. The click on the other window still
    // counts.
    userClick(parent_->button);
    userClick(other.button);
    EXPECT_EQ(parent_->clicks, 0);
    EXPECT_EQ(other.clicks, 1);

    // Rejecting reports false exactly once and lifts the block, so the parent's button counts
    // clicks again.
    userClick(alert->rejectButton());
    EXPECT_EQ(answers_, std::vector<bool>{false});
    userClick(parent_->button);
    EXPECT_EQ(parent_->clicks, 1);
}

TEST_F(AlertSheetTest, CallbackReceivesTheAnswerOnceAndTheAlertDeletesItself) {
    // Each way of closing the alert: clicking a button, pressing Escape or Return, or closing the
    // window directly.
    enum class Action { clickAccept, clickReject, escape, returnKey, closeWindow };
    struct Case {
        const char* name;
        bool yesNo;
        Action action;
        bool accepted;
    };
    // Return answers false on YES/NO but true on OK. Escape and a direct close answer false.
    const Case cases[] = {
        {"YES", true, Action::clickAccept, true},
        {"NO", true, Action::clickReject, false},
        {"Escape on YES/NO", true, Action::escape, false},
        {"Return on YES/NO", true, Action::returnKey, false},
        {"closed YES/NO", true, Action::closeWindow, false},
        {"OK", false, Action::clickAccept, true},
        {"Return on OK", false, Action::returnKey, true},
        {"Escape on OK", false, Action::escape, false},
    };
    setCurLanguage(kLanguageEnglish);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers_.clear();
        QPointer<AlertSheet> alert =
            c.yesNo ? AlertSheet::askYesNo(&parent_->window, kTextResetKeyboard,
                                           kTextResetQuestion, record_)
                    : AlertSheet::showMessage(&parent_->window, AlertSheet::Style::information,
                                              kTextCustomKey, kTextSelectKey, record_);
        // The key and click actions need a mapped window, so each case waits for the alert to be
        // exposed first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
        switch (c.action) {
            case Action::clickAccept: userClick(alert->acceptButton()); break;
            case Action::clickReject: userClick(alert->rejectButton()); break;
            case Action::escape: QTest::keyClick(alert, Qt::Key_Escape); break;
            case Action::returnKey: QTest::keyClick(alert, Qt::Key_Return); break;
            case Action::closeWindow: alert->close(); break;
        }
        // The answer arrives before deferred deletions are flushed. After the flush the alert is
        // gone and no second answer has been added.
        EXPECT_EQ(answers_, std::vector<bool>{c.accepted});
        flushDeletes();
        EXPECT_FALSE(alert);
        EXPECT_EQ(answers_.size(), 1u);
    }
}

TEST_F(AlertSheetTest, AlertDestroyedWithItsParentCallsNothing) {
    QPointer<AlertSheet> alert = AlertSheet::askYesNo(&parent_->window, kTextResetKeyboard,
                                                      std::nullopt, record_);
    // Deleting the parent also destroys its child alert right away, and the callback gets no
    // answer.
    parent_.reset();
    EXPECT_FALSE(alert);
    EXPECT_TRUE(answers_.empty());
}

}  // namespace
