// The key picture and the base of keyboard pictures, the function picker, and the small
// widgets that post the key page's notifications.

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointF>
#include <QVariantMap>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

#include "Catalogue/KeyCode.h"
#include "KeyPageFixture.h"
#include "Language/LanguageText.h"
#include "View/KeyboardVIew/CustomMenu/KeyMenuWindowController.h"
#include "View/KeyboardVIew/control/CustomKeyFuncView.h"
#include "View/KeyboardVIew/control/KeyboardPicture.h"
#include "View/KeyboardVIew/control/KeyboardView.h"
#include "View/KeyboardVIew/control/NotificationNames.h"
#include "View/KeyboardVIew/control/SelectButton.h"

namespace {

// Tests that drive the key picture (KeyboardView), a bare KeyboardPicture subclass, the
// CustomKeyFuncView function picker, the key menu and the two button kinds with synthetic mouse,
// leave and tool-tip events. Each test then checks hover and selection state, grabbed pixels, or
// the notifications that a NotificationRecorder caught on a NotificationCenter owned by its
// fixture. keyPageTestApplication() is called before any widget is made. The pictures are built
// from a transparent 800 x 250 image, so the colours that the tests sample come from key fills and
// marks rather than the image, unless a test paints the image itself.
constexpr int kQ = 29;  // layout indices
constexpr int kW = 30;
constexpr int kE = 31;
constexpr int kSpace = 74;

// Each test gets a fresh centre, recorder and view, so notification counts start at zero.
class KeyPicture : public ::testing::Test {
protected:
    // The application is created before the view, since Qt widgets cannot exist without one.
    KeyPicture() {
        keyPageTestApplication();
        setCurrentKeyboardMaps();
        QPixmap image(800, 250);
        image.fill(Qt::transparent);
        // The view has no parent and is owned by the unique_ptr, and it posts to this fixture's
        // centre rather than the default one.
        view = std::make_unique<KeyboardView>(1, image, buildKeyboardKeyList(), nullptr, &center);
        // The offset matters to the tool-tip test, which expects keyPoint in the parent's
        // coordinates, which is the key's point plus (210, 50).
        view->move(210, 50);
        // Starts every test from the full key names, so Q's text is "Q" and not an assignment.
        view->resetKeyMacro();
    }

    // Key rectangles are in the view's own coordinates, the same ones that the mouse helpers send
    // to it.
    QPointF centreOf(int index) const { return view->keyRectInView(index).center(); }
    std::vector<Notification> toolTips() const {
        return recorder.named(notify::kShowKeyboardToolTipWnd);
    }
    std::vector<Notification> clicks() const { return recorder.named(notify::kKeyboardKeyAction); }

    // Members are built in declaration order, so the centre exists before the recorder subscribes
    // to it and before the view is given its address. They are destroyed in reverse order, so the
    // view goes first.
    NotificationCenter center;
    NotificationRecorder recorder{center, {notify::kShowKeyboardToolTipWnd, notify::kKeyboardKeyAction}};
    std::unique_ptr<KeyboardView> view;
};

// Hover posts a tool-tip map with show, keyDesc, keyMacro and keyPoint, and a press with a release
// on the same key posts the key's standard name.
TEST_F(KeyPicture, HoverShowsToolTipAndClickPostsStandardName) {
    mouseMove(view.get(), centreOf(kQ));
    EXPECT_EQ(view->hoverKeyItem(), kQ);
    EXPECT_TRUE(view->keyView(kQ)->isHover());
    // ASSERT rather than EXPECT, because back() on an empty vector would be undefined.
    ASSERT_EQ(toolTips().size(), 1u);
    const QVariantMap tip = toolTips().back().object.toMap();
    EXPECT_EQ(tip.value("show").toInt(), 1);
    EXPECT_EQ(tip.value("keyDesc").toString(), "q");
    EXPECT_EQ(tip.value("keyMacro").toString(), "Q");
    // Bottom-centre of the key in the parent's coordinates.
    const QRectF r = view->keyRectInView(kQ);
    // Worked example: if Q's rectangle had centre x 40 and bottom 70, the expected point would be
    // (250, 120).
    EXPECT_EQ(tip.value("keyPoint").toPointF(), QPointF(210 + r.center().x(), 50 + r.bottom()));

    // Moving inside the same key changes nothing.
    mouseMove(view.get(), centreOf(kQ) + QPointF(3, 3));
    EXPECT_EQ(toolTips().size(), 1u);

    // Press and release are sent apart; the click notification comes only once the release lands.
    mousePress(view.get(), centreOf(kQ));
    mouseRelease(view.get(), centreOf(kQ));
    EXPECT_EQ(view->selectKeyItem(), kQ);
    EXPECT_TRUE(view->keyView(kQ)->isSelect());
    ASSERT_EQ(clicks().size(), 1u);
    EXPECT_EQ(clicks().back().object.toString(), "q");

    // A new key takes the selection from the old one.
    mouseClick(view.get(), centreOf(kSpace));
    EXPECT_FALSE(view->keyView(kQ)->isSelect());
    EXPECT_TRUE(view->keyView(kSpace)->isSelect());
    EXPECT_EQ(clicks().back().object.toString(), "space");
}

// Points in the gaps between key areas, or in the picture outside any key, must hit no key, set no
// hover or selection, and post no click.
TEST_F(KeyPicture, PointsOnTheMarginsBetweenKeysSelectNothing) {
    const QRectF q = view->keyRectInView(kQ);
    const QRectF w = view->keyRectInView(kW);
    const QRectF esc = view->keyRectInView(0);
    // Each point lies half a pixel or more outside a key's rectangle, including the gap left of
    // Escape that is still inside the picture.
    const QPointF margins[] = {
        {(q.right() + w.left()) / 2, q.center().y()},  // between Q and W
        {q.right() + 0.5, q.center().y()},             // just right of Q's area
        {q.center().x(), q.top() - 0.5},               // just above Q
        {esc.left() - 0.5, esc.center().y()},          // left of Escape, inside the picture
    };
    for (const QPointF& p : margins) {
        SCOPED_TRACE(testing::Message() << "point " << p.x() << "," << p.y());
        EXPECT_EQ(view->keyIndexAt(p), -1);
        mouseClick(view.get(), p);
        EXPECT_EQ(view->hoverKeyItem(), -1);
        EXPECT_EQ(view->selectKeyItem(), -1);
    }
    // Any tool tips posted while clicking in margins must be hide messages; the loop also passes
    // if none were posted.
    for (const Notification& n : toolTips()) {
        EXPECT_EQ(n.object.toMap().value("show").toInt(), 0);
    }
    EXPECT_TRUE(clicks().empty());
}

// Both releases leave the pressed key: one lands on W and one in the margin right of Q.
TEST_F(KeyPicture, ReleaseOutsideThePressedKeyPostsNothing) {
    const QRectF q = view->keyRectInView(kQ);
    const QPointF releases[] = {centreOf(kW), {q.right() + 1.0, q.center().y()}};
    for (const QPointF& release : releases) {
        mouseMove(view.get(), centreOf(kQ));
        mousePress(view.get(), centreOf(kQ));
        mouseMove(view.get(), release);
        mouseRelease(view.get(), release);
    }
    // Q stays selected although nothing was posted, so the selection follows the press, while the
    // notification needs the release inside the same key.
    EXPECT_EQ(view->selectKeyItem(), kQ);
    EXPECT_TRUE(clicks().empty());
}

// A Leave event clears the hover and posts a hide tool tip whose texts are the literal string
// "null".
TEST_F(KeyPicture, LeavingHidesToolTipAndForgetsHoveredKey) {
    mouseMove(view.get(), centreOf(kQ));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view.get(), &leave);
    EXPECT_EQ(view->hoverKeyItem(), -1);
    EXPECT_FALSE(view->keyView(kQ)->isHover());
    const QVariantMap hide = toolTips().back().object.toMap();
    EXPECT_EQ(hide.value("show").toInt(), 0);
    EXPECT_EQ(hide.value("keyDesc").toString(), "null");
    EXPECT_EQ(hide.value("keyMacro").toString(), "null");
}

// An assigned key shows the assigned text and an orange fill, while unassigned keys stay white.
TEST_F(KeyPicture, AssignmentTextsAndMarksResetToFullNames) {
    view->setKeyMacro(kQ, "Left Click", true);
    // An index with no key must be ignored without failing or changing any key.
    view->setKeyMacro(999, "ignored", true);  // no such key
    EXPECT_EQ(view->keyMacro(kQ), "Left Click");
    EXPECT_TRUE(view->keyView(kQ)->isMacro());
    EXPECT_EQ(view->keyView(kQ)->backgroundColor(), QColor(202, 81, 0));
    EXPECT_EQ(view->keyView(kW)->backgroundColor(), QColor(Qt::white));

    view->resetKeyMacro();
    EXPECT_EQ(view->keyMacro(kQ), "Q");
    // After the reset, the text comes from the name map's full name, so backspace at index 26
    // reads "<-".
    EXPECT_EQ(view->keyMacro(26), "<-");  // backspace: the name map's full name
    EXPECT_FALSE(view->keyView(kQ)->isMacro());
}

// Calling build() again on a live view keeps the hovered and selected indices and their item
// states.
TEST_F(KeyPicture, RebuildKeepsHoveredAndSelectedKeys) {
    mouseClick(view.get(), centreOf(kQ));
    mouseMove(view.get(), centreOf(kW));
    QPixmap image(800, 250);
    image.fill(Qt::transparent);
    view->build(1, image, buildKeyboardKeyList());
    EXPECT_EQ(view->selectKeyItem(), kQ);
    EXPECT_EQ(view->hoverKeyItem(), kW);
    EXPECT_TRUE(view->keyView(kQ)->isSelect());
    // One item of each layer per key, the old ones gone; no widget per key.
    EXPECT_NE(view->keyView(80), nullptr);
    EXPECT_NE(view->selectKeyView(80), nullptr);
    EXPECT_EQ(view->keyView(81), nullptr);
    EXPECT_EQ(view->selectKeyView(81), nullptr);
    // Keys are items inside the picture, so the picture has no child widgets at all.
    EXPECT_TRUE(view->findChildren<QWidget*>().isEmpty());
}

TEST_F(KeyPicture, KeysShowThroughTheImageUnderAStyledPage) {
    // Pages style their children's backgrounds; the image must not hide the key views.
    QWidget page;
    page.setStyleSheet("background: #26282d; color: #e6e6e6;");
    QPixmap image(800, 250);
    image.fill(Qt::transparent);
    // The page owns the raw pointer through Qt parenting, so it is freed when the page goes out of
    // scope.
    auto* picture = new KeyboardView(1, image, buildKeyboardKeyList(), &page, &center);
    picture->setKeyMacro(kQ, "Left Click", true);
    const QImage shot = picture->grab().toImage();
    // Samples the grabbed pixel at a key's centre, where the fill shows and the mark does not.
    const auto colourAt = [&](int index) {
        return QColor(shot.pixel(picture->keyRectInView(index).center().toPoint()));
    };
    EXPECT_EQ(colourAt(kW), QColor(Qt::white));
    EXPECT_EQ(colourAt(kQ), QColor(202, 81, 0));
}

// Orange tells an assignment, the ring the selection: neither hides the other.
TEST_F(KeyPicture, SelectionIsARingAndAssignmentsStayOrange) {
    // Q and W are both assigned, but only Q gets selected, which separates the orange fill from
    // the blue ring.
    QWidget page;
    QPixmap image(800, 250);
    image.fill(Qt::transparent);
    auto* picture = new KeyboardView(1, image, buildKeyboardKeyList(), &page, &center);
    picture->setKeyMacro(kQ, "Left Click", true);
    picture->setKeyMacro(kW, "Right Click", true);
    struct Case {
        int key;
        QColor centre;
        bool ring;
    };
    // Grabs afresh on each call because the selection changes between calls. The edge sample is
    // one pixel below the key rectangle's top, where the ring lies; the centre sample shows the
    // fill.
    const auto edgeAndCentre = [picture](int key) {
        const QImage shot = picture->grab().toImage();
        const QRectF r = picture->keyRectInView(key);
        return std::pair{QColor(shot.pixel(QPoint(int(r.center().x()), int(r.top()) + 1))),
                         QColor(shot.pixel(r.center().toPoint()))};
    };
    mouseClick(picture, picture->keyRectInView(kQ).center());  // selects assigned Q
    // Moves the pointer away before grabbing, so hover plays no part in the sampled colours.
    mouseMove(picture, QPointF(1, 1));
    // Selected and assigned Q gives orange with a ring, assigned W gives orange with no ring, and
    // E gives white with no ring.
    for (const Case& c : {Case{kQ, QColor(202, 81, 0), true}, Case{kW, QColor(202, 81, 0), false},
                          Case{kE, QColor(Qt::white), false}}) {
        SCOPED_TRACE(c.key);
        const auto [edge, centre] = edgeAndCentre(c.key);
        EXPECT_EQ(centre, c.centre);
        EXPECT_EQ(edge == QColor(75, 165, 201), c.ring) << edge.name().toStdString();
    }
    mouseClick(picture, picture->keyRectInView(kE).center());  // selects unassigned E
    mouseMove(picture, QPointF(1, 1));
    const auto [edge, centre] = edgeAndCentre(kE);
    EXPECT_EQ(centre, QColor(Qt::white));
    EXPECT_EQ(edge, QColor(75, 165, 201));
    // Selecting E moves the ring off Q.
    EXPECT_NE(edgeAndCentre(kQ).first, QColor(75, 165, 201));
}

// A picture built on the base alone: every key but W filled blue, and a log of the hover hooks
// with the hovered key each one saw.
class ProbePicture : public KeyboardPicture {
public:
    // Uses layer 1 and the same key list as the KeyboardView tests, so kQ, kW and kE name the same
    // keys.
    explicit ProbePicture(const QPixmap& image) {
        setHoverTracking(true);
        buildPicture(1, image, buildKeyboardKeyList());
    }
    std::vector<std::string> hooks;

protected:
    QColor keyFillColor(int layoutIndex) const override {
        // An invalid QColor means that the key gets no fill, which is how W shows the picture
        // without one.
        return layoutIndex == kW ? QColor() : QColor(Qt::blue);
    }
    void hoverLeftKey(int layoutIndex) override { log("left", layoutIndex); }
    void hoverEnteredKey(int layoutIndex) override { log("entered", layoutIndex); }

private:
    void log(const char* what, int layoutIndex) {
        // Records hoverKeyItem() at the moment the hook runs. This shows whether the hovered index
        // has already been cleared when leaving and already set when entering.
        hooks.push_back(std::string(what) + " " + std::to_string(layoutIndex) + " hovered " +
                        std::to_string(hoverKeyItem()));
    }
};

// Checks the layer order from bottom to top: key fill, then the picture image, then the selection
// mark.
TEST(KeyboardPictureBase, FillsShowThroughTheImageAndMarksLieOverIt) {
    keyPageTestApplication();
    QWidget page;
    page.setStyleSheet("background: #26282d;");
    // Transparent but for an opaque green patch over E.
    QPixmap image(800, 250);
    image.fill(Qt::transparent);
    {
        // A throwaway picture is built only to learn the key rectangles. The block ends the
        // QPainter before the image is used again.
        const ProbePicture areas(image);  // for the key areas only
        QPainter painter(&image);
        painter.fillRect(areas.keyRectInView(kE), Qt::green);
    }
    // Built from the painted image, so E's area is opaque green in the picture itself.
    auto* picture = new ProbePicture(image);
    picture->setParent(&page);
    picture->selectKeyView(kE)->setKeyCheck(true);
    // The picture takes the image's size.
    ASSERT_EQ(picture->size(), QSize(800, 250));

    const QImage shot = picture->grab().toImage();
    const auto colourAt = [&](QPoint p) { return QColor(shot.pixel(p)); };
    const auto centre = [&](int index) { return picture->keyRectInView(index).center().toPoint(); };
    EXPECT_EQ(colourAt(centre(kQ)), QColor(Qt::blue));   // fill under a transparent key area
    EXPECT_NE(colourAt(centre(kW)), QColor(Qt::blue));   // no fill
    // E has a blue fill, yet its centre reads green, so the image is drawn over the fill.
    EXPECT_EQ(colourAt(centre(kE)), QColor(Qt::green));  // the image lies over the fill
    // E's check mark lies over the image, on the edge of the key's area only.
    const QRect e = picture->selectKeyView(kE)->geometry();
    // A pixel on the top edge of E's selection item is orange while the centre stays green, so the
    // check mark is drawn over the image on the edge only.
    EXPECT_EQ(colourAt(e.topLeft() + QPoint(1, 0)), QColor(202, 81, 0));
    EXPECT_TRUE(picture->findChildren<QWidget*>().isEmpty());
}

// Q, then a move inside Q, then W, then the margin, then W again give exactly five hooks. Each
// leave reports hover -1, each enter reports the new key, and a move inside the same key gives
// none.
TEST(KeyboardPictureBase, HoverHooksReportLeavingBeforeEntering) {
    keyPageTestApplication();
    QPixmap image(800, 250);
    image.fill(Qt::transparent);
    ProbePicture picture(image);
    const auto centre = [&](int index) { return picture.keyRectInView(index).center(); };
    const QRectF q = picture.keyRectInView(kQ);
    mouseMove(&picture, centre(kQ));
    mouseMove(&picture, centre(kQ) + QPointF(2, 2));  // same key: no hook
    mouseMove(&picture, centre(kW));
    mouseMove(&picture, {q.right() + 0.5, q.center().y()});  // margin
    mouseMove(&picture, centre(kW));
    const std::vector<std::string> expected = {
        "entered 29 hovered 29", "left 29 hovered -1",    "entered 30 hovered 30",
        "left 30 hovered -1",    "entered 30 hovered 30",
    };
    EXPECT_EQ(picture.hooks, expected);
}

// The recorder catches the picker, menu-row, select-button and text-button notifications on the
// fixture's centre; buttons made without a centre are not caught here.
class FunctionPicker : public ::testing::Test {
protected:
    FunctionPicker() { keyPageTestApplication(); }
    NotificationCenter center;
    NotificationRecorder recorder{center,
                                  {notify::kCustomKeyFuncAction, notify::kMenuItemMouseUpAction,
                                   notify::kSelectButtonAction, notify::kTextButtonAction}};
};

// Catalogue rectangles count y from the bottom of the 338-pixel-high picker, so top = 338 - y -
// height. For Esc that is 338 - 176 - 30 = 132.
TEST_F(FunctionPicker, CellsSitWhereTheCatalogueRectanglesSay) {
    CustomKeyFuncView picker(nullptr, &center);
    ASSERT_EQ(picker.customkey_array().size(), 111u);
    struct Case {
        int index;
        QRect rect;  // top-left origin in the 770 x 338 picker
    };
    const Case cases[] = {
        {0, {12, 338 - 176 - 30, 30, 30}},    // Esc
        {30, {474, 338 - 143 - 30, 40, 30}},  // Back
        {75, {739, 338 - 77 - 64, 30, 64}},   // keypad +
        {108, {640, 338 - 11 - 30, 63, 30}},  // keypad 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(picker.cell(c.index)->geometry(), c.rect);
    }
    EXPECT_EQ(picker.cell(0)->text(), "Esc");
}

// Six cells with internal labels carry a Traditional Chinese tool tip from a text table, and every
// other cell has none.
TEST_F(FunctionPicker, KeysNamedOnlyInternallySayWhatTheyAreInTheirToolTip) {
    CustomKeyFuncView picker(nullptr, &center);
    const struct {
        const char* label;
        int code;
        int textKey;
    } described[] = {
        {"K14", 137, 781}, {"k42", 50, 782},   {"K45", 100, 783},
        {"K56", 135, 784}, {"K150", 145, 785}, {"K151", 144, 786},
    };
    // The current language is global, so it is saved here and put back at the end of the test.
    const int language = curLanguage();
    setCurLanguage(kLanguageTraditionalChinese);
    std::set<std::string> tips;
    for (std::size_t index = 0; index < picker.customkey_array().size(); ++index) {
        const KeyFuncView* cell = picker.cell(static_cast<int>(index));
        const std::string tip = picker.cellToolTip(static_cast<int>(index)).toStdString();
        // Matches a cell to a table row by its key code, not by its label.
        const auto* entry = std::find_if(std::begin(described), std::end(described),
                                         [&](const auto& d) { return d.code == cell->key_code(); });
        if (entry == std::end(described)) {
            EXPECT_EQ(tip, "") << cell->text().toStdString();
            continue;
        }
        EXPECT_EQ(cell->text().toStdString(), entry->label);
        EXPECT_EQ(tip, languageText(entry->textKey, kLanguageTraditionalChinese)) << entry->label;
        EXPECT_NE(tip.find("鍵"), std::string::npos) << tip;
        tips.insert(tip);
    }
    // The six tips are all different, because the set holds one entry per row.
    EXPECT_EQ(tips.size(), std::size(described));  // each one, each different
    EXPECT_EQ(picker.cellToolTip(-1), QString());

    // The tool-tip event of the widget shows it over the cell; elsewhere it shows none.
    for (std::size_t index = 0; index < picker.customkey_array().size(); ++index) {
        if (picker.cell(static_cast<int>(index))->key_code() != 137) {
            continue;
        }
        const QPoint at = picker.keyRectInView(static_cast<int>(index)).center().toPoint();
        QHelpEvent over(QEvent::ToolTip, at, picker.mapToGlobal(at));
        EXPECT_TRUE(QApplication::sendEvent(&picker, &over));
        QHelpEvent outside(QEvent::ToolTip, QPoint(1, 1), picker.mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(&picker, &outside);
        EXPECT_FALSE(outside.isAccepted());
    }
    setCurLanguage(language);
}

// Cell 89 posts key_code 229. selectKeyCode() picks the first cell holding the code, and returns
// false when no cell has it.
TEST_F(FunctionPicker, ClickPostsKeyCodeAndSelectionMarksOneCell) {
    CustomKeyFuncView picker(nullptr, &center);
    KeyFuncView* shift = picker.cell(89);  // right Shift
    mouseClick(shift, QPointF(5, 5));
    ASSERT_EQ(recorder.posts.size(), 1u);
    EXPECT_EQ(recorder.posts[0].object.toMap().value("key_code").toInt(), 229);

    EXPECT_TRUE(picker.selectKeyCode(225));  // left Shift: the first cell with that code
    EXPECT_EQ(picker.selectedIndex(), 76);
    picker.clearSelection();
    EXPECT_EQ(picker.selectedIndex(), -1);
    EXPECT_FALSE(picker.selectKeyCode(500));  // key functions have no cell
}

// Clicking the custom-key row posts menuid 103, and a release outside the default-key row posts
// nothing.
TEST_F(FunctionPicker, MenuRowsAndButtonsPostTheirIds) {
    KeyMenuWindowController menu(nullptr, &center);
    menu.showAt(QPoint(10, 10));
    // The disable-key row is labelled with text 102 in the current language.
    EXPECT_EQ(menu.menuitem_diablekey()->text(), QString::fromStdString(languageText(102)));
    mouseClick(menu.menuitem_customkey(), QPointF(5, 5));
    mouseRelease(menu.menuitem_defaultkey(), QPointF(-5, 5));  // released outside: nothing

    SelectButton fnLayer(1);
    fnLayer.resize(80, 30);
    TextButton toggle(1);
    toggle.resize(80, 30);
    // Buttons made without a centre post on the default one.
    NotificationRecorder defaults(NotificationCenter::defaultCenter(),
                                  {notify::kSelectButtonAction, notify::kTextButtonAction});
    // The defaults recorder already exists, so both button posts reach it and none reach the
    // fixture's recorder.
    mouseClick(&fnLayer, QPointF(5, 5));
    mouseClick(&toggle, QPointF(5, 5));

    ASSERT_EQ(recorder.posts.size(), 1u);
    EXPECT_EQ(recorder.posts[0].object.toMap().value("menuid").toInt(), 103);
    ASSERT_EQ(defaults.posts.size(), 2u);
    EXPECT_EQ(defaults.posts[0].name, notify::kSelectButtonAction);
    EXPECT_EQ(defaults.posts[0].object.toInt(), 1);
    EXPECT_EQ(defaults.posts[1].name, notify::kTextButtonAction);
}

// Hover follows the pointer, a click posts the pressed cell even when released elsewhere, and a
// press in a margin posts nothing.
TEST_F(FunctionPicker, HoverFollowsTheMouseAndAPressedCellPostsWhereverTheReleaseLands) {
    CustomKeyFuncView picker(nullptr, &center);
    const auto centre = [&](int index) { return QRectF(picker.cell(index)->geometry()).center(); };
    const auto hovered = [&] {
        std::vector<int> cells;
        for (int i = 0; i < static_cast<int>(picker.customkey_array().size()); ++i) {
            if (picker.cell(i)->isHover()) {
                cells.push_back(i);
            }
        }
        return cells;
    };
    constexpr int kEsc = 0, kF1 = 1;
    mouseMove(&picker, centre(kEsc));
    EXPECT_EQ(hovered(), std::vector<int>{kEsc});

    // With the button held the hover stays on the pressed cell, as Qt holds back enter and
    // leave during a press; the release posts the pressed cell and hovers the one under it.
    mousePress(&picker, centre(kEsc));
    QMouseEvent drag(QEvent::MouseMove, centre(kF1), picker.mapToGlobal(centre(kF1)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&picker, &drag);
    EXPECT_EQ(hovered(), std::vector<int>{kEsc});
    mouseRelease(&picker, centre(kF1));
    EXPECT_EQ(hovered(), std::vector<int>{kF1});
    ASSERT_EQ(recorder.posts.size(), 1u);
    // The posted code is Esc's, the pressed cell, although the release landed on F1.
    EXPECT_EQ(recorder.posts[0].object.toMap().value("key_code").toInt(), picker.cell(kEsc)->key_code());

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&picker, &leave);
    EXPECT_TRUE(hovered().empty());

    // A press between cells picks nothing, wherever the release lands.
    const QRect esc = picker.cell(kEsc)->geometry();
    // Half a pixel right of Esc's rectangle, a gap that belongs to no cell.
    const QPointF margin(esc.left() + esc.width() + 0.5, esc.center().y());
    EXPECT_EQ(picker.cellIndexAt(margin), -1);
    mousePress(&picker, margin);
    mouseRelease(&picker, centre(kF1));
    // The count is still the single earlier post.
    EXPECT_EQ(recorder.posts.size(), 1u);
    // Cells are items of the picker, not child widgets.
    EXPECT_TRUE(picker.findChildren<QWidget*>().isEmpty());
}

}  // namespace
