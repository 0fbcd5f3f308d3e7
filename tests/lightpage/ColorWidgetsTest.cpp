// The colour widgets shared by the lighting pages: colour buttons, the swatch and presets,
// the component fields, the shared colour panel and the rows of the lighting lists.

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QKeyEvent>
#include <QTest>
#include <QVariantMap>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "LightWidgetFixture.h"
#include "View/KeyboardVIew/DataSource/LightTableItemView.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/control/ColorButton.h"
#include "View/KeyboardVIew/control/ColorNumberField.h"
#include "View/KeyboardVIew/control/ColorPanel.h"
#include "View/KeyboardVIew/control/ColorPresetBar.h"
#include "View/KeyboardVIew/control/NotificationNames.h"
#include "View/KeyboardVIew/control/Palette.h"
#include "View/KeyboardVIew/control/ScreenColor.h"

namespace {

// Drives the shared colour widgets with synthetic mouse and key events and checks what they draw
// and what they post through a NotificationCenter. Each fixture test has its own centre and a
// NotificationRecorder for colour-button actions and text changes, so one test's posts never reach
// another. ColorButton posts its tag on release, ColorPresetBar tags a swatch and 14 presets from
// a base, ColorRgbFields posts a tag-and-text map, and ColorPanel keeps one non-modal dialog per
// window whose callbacks belong to the latest open call. kInside is a point inside a 26x26 button.
const QPointF kInside(5, 5);

class ColorWidgets : public ::testing::Test {
protected:
    NotificationCenter center;
    // Declared after the centre it subscribes to, so it is built after the centre and destroyed
    // before it.
    NotificationRecorder recorder{center, {notify::kColorButtonAction, notify::kControlTextDidChange}};
};

TEST_F(ColorWidgets, AButtonDrawsEachStateAndPostsItsTagOnRelease) {
    // The new button's colour 202,81,0 is the same as kFactoryColour in the lighting page tests.
    ColorButton button(107, nullptr, &center);
    button.resize(26, 26);
    EXPECT_EQ(button.btn_color(), QColor(202, 81, 0));
    EXPECT_EQ(button.borderColor(), QColor(180, 180, 180));
    EXPECT_EQ(button.fillColor().alphaF(), 1.0f);

    mouseEnter(&button, kInside);
    EXPECT_TRUE(button.isHover());
    // Hover turns the border orange; leaving restores the grey 180,180,180 checked at the end.
    EXPECT_EQ(button.borderColor(), QColor(180, 81, 0));

    mousePress(&button, kInside);
    EXPECT_TRUE(button.isDown());
    // The press dims the fill to about 90% opacity and posts nothing; the post comes only with the
    // release.
    EXPECT_NEAR(button.fillColor().alphaF(), 0.9, 0.01);
    EXPECT_TRUE(recorder.posts.empty());
    mouseRelease(&button, kInside);
    EXPECT_FALSE(button.isDown());
    ASSERT_EQ(recorder.posts.size(), 1u);
    EXPECT_EQ(recorder.posts[0].object.toInt(), 107);

    mouseLeave(&button);
    EXPECT_FALSE(button.isHover());
    EXPECT_EQ(button.borderColor(), QColor(180, 180, 180));
}

TEST_F(ColorWidgets, ReleasingOutsideTheButtonPostsNothing) {
    ColorButton button(101, nullptr, &center);
    button.resize(26, 26);
    mousePress(&button, kInside);
    // The release at 40,40 lies outside the 26x26 button, so nothing is posted although the press
    // was inside.
    mouseRelease(&button, QPointF(40, 40));
    EXPECT_TRUE(recorder.posts.empty());
}

TEST_F(ColorWidgets, ADisabledButtonIsGreyedAndIgnoresClicks) {
    ColorButton button(100, nullptr, &center);
    button.resize(26, 26);
    // setDiasble is the button's own greyed state: a grey border, a half-opacity fill and clicks
    // ignored.
    button.setDiasble(true);
    EXPECT_EQ(button.borderColor(), QColor(128, 128, 128));
    EXPECT_NEAR(button.fillColor().alphaF(), 0.5, 0.01);
    mouseClick(&button, kInside);
    EXPECT_TRUE(recorder.posts.empty());

    // Disabled while held down: the release posts nothing either.
    button.setDiasble(false);
    mousePress(&button, kInside);
    button.setDiasble(true);
    mouseRelease(&button, kInside);
    EXPECT_TRUE(recorder.posts.empty());
}

TEST_F(ColorWidgets, ThePresetBarTagsItsButtonsFromItsBase) {
    // Two bases show that tags are offsets from the base and not fixed numbers: the swatch takes
    // the base and preset i takes base + i.
    for (int base : {100, 200}) {
        ColorPresetBar bar(base, nullptr, &center);
        EXPECT_EQ(bar.swatch()->tag(), base);
        EXPECT_EQ(bar.swatch()->btn_color(), QColor(202, 81, 0));
        // Fifteen buttons: the swatch plus presets 1 to 14.
        ASSERT_EQ(bar.buttons().size(), 15);
        for (int index = 1; index <= 14; ++index) {
            EXPECT_EQ(bar.preset(index)->tag(), base + index);
            // Each preset's screen colour, read back as stored components, must equal presetColor
            // for the same index, so the bar and the table agree.
            EXPECT_EQ(lightcolor::storedColor(bar.preset(index)->btn_color()),
                      lightcolor::presetColor(index));
            EXPECT_TRUE(bar.rect().contains(bar.preset(index)->geometry())) << index;
        }
        // Indices outside 1..14 give null instead of the swatch or a clamped preset.
        EXPECT_EQ(bar.preset(0), nullptr);
        EXPECT_EQ(bar.preset(15), nullptr);
        mouseClick(bar.preset(8), kInside);
        ASSERT_FALSE(recorder.posts.empty());
        EXPECT_EQ(recorder.posts.back().object.toInt(), base + 8);
    }
}

TEST_F(ColorWidgets, DisablingThePresetBarGreysAndMutesAllFifteen) {
    ColorPresetBar bar(200, nullptr, &center);
    // Both the greyed flag and Qt's own enabled state are set on all fifteen buttons; none of the
    // clicks in the loop may post.
    bar.setColorButtonsEnabled(false);
    for (ColorButton* button : bar.buttons()) {
        EXPECT_TRUE(button->isDiasble());
        EXPECT_FALSE(button->isEnabled());
        mouseClick(button, kInside);
    }
    EXPECT_TRUE(recorder.posts.empty());
    bar.setColorButtonsEnabled(true);
    mouseClick(bar.swatch(), kInside);
    // After enabling again exactly one post arrives, the swatch's.
    EXPECT_EQ(recorder.posts.size(), 1u);
}

TEST_F(ColorWidgets, AFieldPostsItsTagAndTextWhenEditingEnds) {
    // Base 361 gives red, green and blue the tags 361, 362 and 363.
    ColorRgbFields fields(361, nullptr, &center);
    EXPECT_EQ(fields.red()->tag(), 361);
    EXPECT_EQ(fields.green()->tag(), 362);
    EXPECT_EQ(fields.blue()->tag(), 363);

    // Texts set by the program post nothing.
    fields.setColor({0, 255, 0});
    EXPECT_EQ(fields.green()->text(), "255");
    EXPECT_EQ(fields.color(), (lightcolor::RgbColor{0, 255, 0}));
    EXPECT_TRUE(recorder.posts.empty());

    // The program's setText posts nothing; Return ends the editing and posts the map with the
    // field's tag and its text as typed, even though 12a is not a whole number.
    fields.green()->setText(QStringLiteral("12a"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(fields.green(), &enter);
    ASSERT_EQ(recorder.posts.size(), 1u);
    const QVariantMap payload = recorder.posts[0].object.toMap();
    EXPECT_EQ(payload.value("tag").toInt(), 362);
    EXPECT_EQ(payload.value("text").toString(), "12a");
}

TEST_F(ColorWidgets, AFieldPostsEveryWholeNumberAsItIsTypedAndOtherTextsWhenEditingEnds) {
    ColorRgbFields fields(351, nullptr, &center);
    ColorNumberField* green = fields.green();
    fields.setColor({1, 2, 3});
    // Collects the text of each recorded post in order.
    const auto typed = [&] {
        std::vector<QString> texts;
        for (const Notification& n : recorder.posts) {
            texts.push_back(n.object.toMap().value("text").toString());
        }
        return texts;
    };
    green->selectAll();
    // Typing -12a passes through -, -1, -12 and -12a; only -1 and -12 are whole numbers and post
    // at once, while -12a waits for Return.
    QTest::keyClicks(green, QStringLiteral("-12a"));
    EXPECT_EQ(typed(), (std::vector<QString>{"-1", "-12"}));
    QTest::keyClick(green, Qt::Key_Return);
    EXPECT_EQ(typed(), (std::vector<QString>{"-1", "-12", "-12a"}));

    // A posted text, or one the receiver wrote back, is not posted again when editing ends.
    recorder.posts.clear();
    green->selectAll();
    QTest::keyClicks(green, QStringLiteral("40"));
    // setIntValue writes 40 back as a receiver would; 40 was already posted, so Return adds
    // nothing.
    green->setIntValue(40);
    QTest::keyClick(green, Qt::Key_Return);
    EXPECT_EQ(typed(), (std::vector<QString>{"4", "40"}));

    // A text the program set meanwhile replaces one that was waiting.
    recorder.posts.clear();
    // The first Backspace leaves 4, a whole number that posts; the second leaves an empty field,
    // which is not one and waits.
    QTest::keyClick(green, Qt::Key_Backspace);
    QTest::keyClick(green, Qt::Key_Backspace);
    EXPECT_EQ(typed(), std::vector<QString>{"4"}) << "an empty field waits";
    // setColor writes 8 into the field, which replaces the waiting empty text, so Return finds
    // nothing to post.
    fields.setColor({7, 8, 9});
    QTest::keyClick(green, Qt::Key_Return);
    EXPECT_EQ(typed(), std::vector<QString>{"4"});
}

TEST_F(ColorWidgets, AnEmptyFieldCountsAsZero) {
    ColorRgbFields fields(351, nullptr, &center);
    // Fields never set are empty, and color() reads each empty field as 0.
    EXPECT_EQ(fields.color(), (lightcolor::RgbColor{0, 0, 0}));
}

TEST(ColorPanel, OneNonModalPanelPerWindowThatFeedsItsLatestOpener) {
    auto window = std::make_unique<QWidget>();
    auto* page = new QWidget(window.get());
    // The page and its parent window share one panel, while another window gets a panel of its
    // own.
    ColorPanel& panel = ColorPanel::shared(*page);
    EXPECT_EQ(&ColorPanel::shared(*window), &panel);
    QWidget otherWindow;
    EXPECT_NE(&ColorPanel::shared(otherWindow), &panel);

    QColor first;
    QColor second;
    panel.open(QColor(10, 20, 30), [&](const QColor& c) { first = c; });
    EXPECT_TRUE(panel.isOpen());
    EXPECT_FALSE(panel.dialog()->isModal());
    EXPECT_EQ(panel.dialog()->currentColor(), QColor(10, 20, 30));
    EXPECT_FALSE(first.isValid()) << "opening calls nobody";

    // Each change of the dialog's colour calls the opener's callback at once, without any OK.
    panel.dialog()->setCurrentColor(QColor(0, 128, 255));
    EXPECT_EQ(first, QColor(0, 128, 255));

    // A second open takes over the callback: from now on the first opener hears nothing.
    panel.open(QColor(1, 2, 3), [&](const QColor& c) { second = c; });
    panel.dialog()->setCurrentColor(QColor(9, 9, 9));
    EXPECT_EQ(first, QColor(0, 128, 255));
    EXPECT_EQ(second, QColor(9, 9, 9));

    // closeShared closes the panel of the given widget's window; a null widget is accepted too.
    ColorPanel::closeShared(page);
    EXPECT_FALSE(panel.isOpen());
    panel.dialog()->setCurrentColor(QColor(50, 50, 50));
    EXPECT_EQ(second, QColor(9, 9, 9)) << "a closed panel calls nobody";
    ColorPanel::closeShared(nullptr);
}

TEST(ColorPanel, EscapeClosesThePanelAndGivesTheOpenerItsInitialColourBack) {
    QWidget window;
    ColorPanel& panel = ColorPanel::shared(window);
    std::vector<QColor> picked;
    std::vector<QColor> cancelled;

    // Without a cancel callback the colour callback gets the initial colour, once.
    panel.open(QColor(10, 20, 30), [&](const QColor& c) { picked.push_back(c); });
    panel.dialog()->setCurrentColor(QColor(200, 0, 0));
    QTest::keyClick(panel.dialog(), Qt::Key_Escape);
    EXPECT_FALSE(panel.isOpen());
    // The callback hears the live pick 200,0,0 and then, on Escape, the initial 10,20,30 that
    // undoes it.
    EXPECT_EQ(picked, (std::vector<QColor>{QColor(200, 0, 0), QColor(10, 20, 30)}));

    // Unchanged: nobody is called.
    picked.clear();
    panel.open(QColor(10, 20, 30), [&](const QColor& c) { picked.push_back(c); });
    // Escape with the colour never changed makes no call, as the opener already holds the initial
    // colour.
    QTest::keyClick(panel.dialog(), Qt::Key_Escape);
    EXPECT_TRUE(picked.empty());

    // With a cancel callback, only that one hears of the cancel.
    panel.open(
        QColor(1, 2, 3), [&](const QColor& c) { picked.push_back(c); },
        [&](const QColor& c) { cancelled.push_back(c); });
    panel.dialog()->setCurrentColor(QColor(0, 0, 255));
    QTest::keyClick(panel.dialog(), Qt::Key_Escape);
    EXPECT_FALSE(panel.isOpen());
    // The colour callback still hears the live pick; the cancel callback alone gets the initial
    // colour, and the dialog itself is set back to it.
    EXPECT_EQ(picked, std::vector<QColor>{QColor(0, 0, 255)});
    EXPECT_EQ(cancelled, std::vector<QColor>{QColor(1, 2, 3)});
    EXPECT_EQ(panel.dialog()->currentColor(), QColor(1, 2, 3));

    // Closing otherwise keeps the colour and calls nobody.
    picked.clear();
    cancelled.clear();
    panel.open(
        QColor(1, 2, 3), [&](const QColor& c) { picked.push_back(c); },
        [&](const QColor& c) { cancelled.push_back(c); });
    panel.dialog()->setCurrentColor(QColor(4, 5, 6));
    // Closing the dialog is not a cancel: the last pick stands and the cancel callback stays
    // silent.
    panel.dialog()->close();
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(picked, std::vector<QColor>{QColor(4, 5, 6)});
    EXPECT_TRUE(cancelled.empty());
}

// Every way a session ends calls its end callback exactly once, after the session's last
// colour; the next session's colours reach only the next opener.
TEST(ColorPanel, EachSessionEndsExactlyOnceHoweverThePanelCloses) {
    // Each case ends a session in one way after a single pick; the loop then checks the order of
    // what the callbacks heard.
    struct Case {
        const char* how;
        std::function<void(ColorPanel&, QWidget& window)> end;
    };
    const Case cases[] = {
        {"closed by its opener", [](ColorPanel& panel, QWidget&) { panel.close(); }},
        {"closed for the window",
         [](ColorPanel&, QWidget& window) { ColorPanel::closeShared(&window); }},
        {"Escape", [](ColorPanel& panel, QWidget&) { QTest::keyClick(panel.dialog(), Qt::Key_Escape); }},
        {"the dialog closed by the window manager",
         [](ColorPanel& panel, QWidget&) { panel.dialog()->close(); }},
        {"the dialog hidden", [](ColorPanel& panel, QWidget&) { panel.dialog()->hide(); }},
        {"the dialog rejected", [](ColorPanel& panel, QWidget&) { panel.dialog()->reject(); }},
        {"opened again",
         [](ColorPanel& panel, QWidget&) { panel.open(Qt::black, [](const QColor&) {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QWidget window;
        ColorPanel& panel = ColorPanel::shared(window);
        std::vector<QString> heard;
        // The empty third argument means no cancel callback, so Escape reports the initial colour
        // through the colour callback; the fourth argument is the end callback.
        panel.open(
            QColor(10, 20, 30), [&](const QColor& colour) { heard.push_back(colour.name()); }, {},
            [&] { heard.push_back(QStringLiteral("end")); });
        panel.dialog()->setCurrentColor(QColor(200, 0, 0));
        c.end(panel, window);
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), QStringLiteral("end"));
        // #c80000 is 200,0,0, the session's first pick.
        EXPECT_EQ(heard.front(), QStringLiteral("#c80000"));
        EXPECT_EQ(std::count(heard.begin(), heard.end(), QStringLiteral("end")), 1);
        const std::size_t before = heard.size();
        // Whatever happens to the panel afterwards is not this session's.
        panel.dialog()->setCurrentColor(QColor(1, 2, 3));
        // A close after the session ended must not reach its callbacks.
        panel.close();
        EXPECT_EQ(heard.size(), before);
    }

    // The panel going with its window ends the session too.
    int ends = 0;
    {
        QWidget window;
        // The panel is tied to this window; destroying the window at the end of the block must end
        // the open session.
        ColorPanel::shared(window).open(
            Qt::red, [](const QColor&) {}, {}, [&] { ++ends; });
    }
    EXPECT_EQ(ends, 1);
}

}  // namespace

namespace {

TEST(LightListRows, SelectedRowIsOrangeWithItsHoverIconAndOthersShowTheirNormalIcon) {
    // The table is resized so all three rows are painted within the grab below.
    PageListTable table(listid::kLightMode, QStringLiteral("text"));
    table.resize(190, 120);
    QStringList asked;
    // The delegate gets an icon loader; recording each requested name shows which icon each row
    // drew.
    LightTableItemDelegate::install(table, [&](const QString& name) {
        asked.append(name);
        QPixmap pixmap(14, 14);
        pixmap.fill(Qt::white);
        return pixmap;
    });
    QList<QVariantMap> rows;
    for (const char* text : {"Static", "SingleOn", "SingleOff"}) {
        rows.append({{"icon_n", "icon_circle_n"}, {"icon_h", "icon_circle_h"}, {"text", text}});
    }
    table.reloadData(rows);
    // Row 1 is selected, so it shows its hover icon while row 0 shows its normal one.
    table.selectRowIndex(1);

    const LightTableItemView selected =
        static_cast<LightTableItemDelegate*>(table.itemDelegate())->itemView(1);
    EXPECT_TRUE(selected.isSelect);
    EXPECT_EQ(selected.text, "SingleOn");
    EXPECT_EQ(selected.currentIcon(), "icon_circle_h");
    const LightTableItemView other =
        static_cast<LightTableItemDelegate*>(table.itemDelegate())->itemView(0);
    EXPECT_FALSE(other.isSelect);
    EXPECT_EQ(other.currentIcon(), "icon_circle_n");

    // The table is painted to an image and sampled at x=150 in the middle of row 1, which must be
    // orange, and of row 0, which must not be.
    const QImage shot = table.grab().toImage();
    const int rowHeight = LightTableItemDelegate::kRowHeight;
    EXPECT_EQ(QColor(shot.pixel(150, rowHeight + rowHeight / 2)), palette::selectionOrange());
    EXPECT_NE(QColor(shot.pixel(150, rowHeight / 2)), palette::selectionOrange());
    EXPECT_TRUE(asked.contains("icon_circle_h"));
    EXPECT_TRUE(asked.contains("icon_circle_n"));
}

TEST(PaletteStyleSheet, EveryNameStandsForItsColourAndAnUnknownNameStays) {
    const struct {
        const char* sheet;
        QString expected;
    } cases[] = {
        {"QLabel { color: white; }", QStringLiteral("QLabel { color: white; }")},
        {"QLabel { color: @text; }",
         QStringLiteral("QLabel { color: %1; }").arg(palette::text().name())},
        // A longer name is never read as a shorter one followed by letters.
        {"a { background: @highlightOrangeHover; border-color: @highlightOrange }",
         QStringLiteral("a { background: %1; border-color: %2 }")
             .arg(palette::highlightOrangeHover().name(), palette::highlightOrange().name())},
        {"stop:0.5 @highlightOrange, stop:1 @fieldBackground)",
         QStringLiteral("stop:0.5 %1, stop:1 %2)")
             .arg(palette::highlightOrange().name(), palette::fieldBackground().name())},
        {"a { color: @noSuchColour; }", QStringLiteral("a { color: @noSuchColour; }")},
        {"@", QStringLiteral("@")},
    };
    // @name becomes the palette colour's #rrggbb name; texts without @, an unknown name and a lone
    // @ stay as written.
    for (const auto& c : cases) {
        EXPECT_EQ(palette::styleSheet(c.sheet), c.expected) << c.sheet;
    }
}

}  // namespace
