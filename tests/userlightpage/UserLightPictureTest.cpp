// The user lighting picture and its selection band on their own: what they paint and which
// state survives colour input and clearing.

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <memory>
#include <vector>

#include "Catalogue/KeyListBuilder.h"
#include "UserLightFixture.h"
#include "View/KeyboardVIew/control/FrameSelectView.h"
#include "View/KeyboardVIew/control/KeyboardUserLightView.h"

using namespace ultest;

namespace {

// Whether any pixel of the image is (nearly) the given colour.
bool hasPixelLike(const QImage& image, QColor colour) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 200 && std::abs(pixel.red() - colour.red()) < 40 &&
                std::abs(pixel.green() - colour.green()) < 40 &&
                std::abs(pixel.blue() - colour.blue()) < 40) {
                return true;
            }
        }
    }
    return false;
}

TEST(FrameSelectView, DrawsItsGreenBorderOnlyWhenBothSidesExceedTenPoints) {
    struct Case {
        QSize size;
        bool border;
    };
    const Case cases[] = {
        {{11, 11}, true}, {{200, 60}, true}, {{10, 60}, false}, {{60, 10}, false}, {{0, 0}, false},
    };
    QWidget owner;
    for (const Case& c : cases) {
        FrameSelectView band(&owner);
        band.setGeometry(QRect(QPoint(0, 0), c.size));
        EXPECT_EQ(band.showsBorder(), c.border) << c.size.width() << "x" << c.size.height();
        if (c.size.isEmpty()) {
            continue;
        }
        QImage image(c.size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        band.paint(painter);
        painter.end();
        EXPECT_EQ(hasPixelLike(image, QColor(0, 200, 60)), c.border)
            << c.size.width() << "x" << c.size.height();
    }
}

class UserLightPicture : public ::testing::Test {
protected:
    UserLightPicture() {
        setCurrentKeyboardMaps();
        QPixmap image(800, 250);
        image.fill(Qt::transparent);  // every key area shows its colour
        view = std::make_unique<KeyboardUserLightView>();
        view->initKeyboard(KeyboardLightView::kPictureType, image, buildKeyboardKeyList());
    }

    QPointF centreOf(int code) const { return view->keyRectInView(key(code).layoutIndex).center(); }
    QColor pixelAt(QPointF point) const { return view->grab().toImage().pixelColor(point.toPoint()); }

    std::unique_ptr<KeyboardUserLightView> view;
};

TEST_F(UserLightPicture, StartsBlackUnmarkedAndWithoutBand) {
    EXPECT_TRUE(view->isEvent());
    EXPECT_EQ(view->selectKeyItem(), -1);
    EXPECT_EQ(view->hoverKeyItem(), -1);
    EXPECT_TRUE(view->checkedKeys().empty());
    EXPECT_EQ(view->keyColorView(key(kCodeA).layoutIndex)->backgroundColor(), QColor(Qt::black));
    EXPECT_EQ(pixelAt(centreOf(kCodeA)), QColor(Qt::black));
    EXPECT_TRUE(view->frameSelectView().geometry().isEmpty());
}

TEST_F(UserLightPicture, ColourGoesOnlyToTheMarkedKeysAndShowsThroughTheImage) {
    mouseClick(view.get(), centreOf(kCodeA));
    view->resetKeyColor();  // clears the marks; A stays the selected key
    EXPECT_TRUE(view->checkedKeys().empty());
    EXPECT_EQ(view->selectKeyItem(), key(kCodeA).layoutIndex);
    view->setCheckItemColor(Qt::green);
    EXPECT_EQ(pixelAt(centreOf(kCodeA)), QColor(Qt::black)) << "selected but not marked";

    mouseClick(view.get(), centreOf(kCodeA));
    view->setCheckItemColor(Qt::red);
    EXPECT_EQ(pixelAt(centreOf(kCodeA)), QColor(Qt::red));
    EXPECT_EQ(pixelAt(centreOf(kCodeS)), QColor(Qt::black));
    // The marks survive colour input.
    mouseClick(view.get(), centreOf(kCodeS));
    view->setCheckItemColor(Qt::blue);
    EXPECT_EQ(view->checkedKeys(), std::vector<int>{key(kCodeS).layoutIndex});
    EXPECT_EQ(pixelAt(centreOf(kCodeS)), QColor(Qt::blue));
    EXPECT_EQ(pixelAt(centreOf(kCodeA)), QColor(Qt::red));
}

TEST_F(UserLightPicture, TheBandIsDrawnWhileTheButtonIsHeld) {
    mousePress(view.get(), centreOf(kCodeQ));
    mouseDragTo(view.get(), centreOf(kCodeD));
    EXPECT_TRUE(hasPixelLike(view->grab().toImage(), QColor(0, 200, 60)));
    EXPECT_EQ(view->ptMouseDown(), centreOf(kCodeQ));
    mouseRelease(view.get(), centreOf(kCodeD));
    EXPECT_FALSE(hasPixelLike(view->grab().toImage(), QColor(0, 200, 60)));
    EXPECT_EQ(view->frameSelect(), QRectF(centreOf(kCodeQ), centreOf(kCodeD)).normalized());
}

TEST_F(UserLightPicture, PressesWithOtherButtonsMarkNothing) {
    sendMouse(view.get(), QEvent::MouseButtonPress, centreOf(kCodeA), Qt::RightButton, Qt::RightButton);
    sendMouse(view.get(), QEvent::MouseButtonRelease, centreOf(kCodeA), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(view->selectKeyItem(), -1);
    EXPECT_TRUE(view->checkedKeys().empty());
}

}  // namespace

// A band started with Control held adds the keys it touches to the marks held at the press,
// one started with Alt held removes them; shrinking the band gives the keys it leaves their
// marks of the press back.
TEST_F(UserLightPicture, ControlAndAltBandsAddToAndRemoveFromTheMarks) {
    const auto send = [this](QEvent::Type type, QPointF p, Qt::MouseButtons held,
                             Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(type, p, view->mapToGlobal(p), Qt::LeftButton, held, modifiers);
        QApplication::sendEvent(view.get(), &event);
    };
    struct Case {
        const char* name;
        Qt::KeyboardModifier modifier;
        std::vector<int> marked;
    };
    const Case cases[] = {
        {"Control",
         Qt::ControlModifier,
         {key(kCodeQ).layoutIndex, key(kCodeW).layoutIndex, key(kCodeE).layoutIndex,
          key(kCodeA).layoutIndex, key(kCodeD).layoutIndex}},
        {"Alt", Qt::AltModifier, {key(kCodeA).layoutIndex, key(kCodeD).layoutIndex}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A, W and D marked before.
        view->setCheckedKeys({key(kCodeA).layoutIndex, key(kCodeW).layoutIndex, key(kCodeD).layoutIndex},
                             false);
        send(QEvent::MouseButtonPress, centreOf(kCodeQ), Qt::LeftButton, c.modifier);
        send(QEvent::MouseMove, centreOf(kCodeD) + QPointF(0, -8), Qt::LeftButton, c.modifier);
        // Back to the Q row only: D and the others below it show their marks of the press.
        send(QEvent::MouseMove, centreOf(kCodeE) + QPointF(4, 5), Qt::LeftButton, c.modifier);
        send(QEvent::MouseButtonRelease, centreOf(kCodeE) + QPointF(4, 5), Qt::NoButton, c.modifier);
        std::vector<int> expected = c.marked;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(view->checkedKeys(), expected);
    }
}

// The brush paints keys under the pointer while the button is held; a press between keys
// paints nothing, and nothing is marked. The eyedropper only reports the pressed key's colour.
TEST_F(UserLightPicture, TheBrushPaintsAndTheEyedropperReports) {
    view->setTool(KeyboardUserLightView::Tool::brush);
    view->setBrushColor(QColor(0, 0, 255));
    int painted = 0;
    QObject::connect(view.get(), &KeyboardUserLightView::keysPainted, [&painted] { ++painted; });
    const QRectF s = view->keyRectInView(key(kCodeS).layoutIndex);
    const QRectF d = view->keyRectInView(key(kCodeD).layoutIndex);
    mousePress(view.get(), QPointF((s.right() + d.left()) / 2.0, s.center().y()));
    EXPECT_EQ(painted, 0);
    mouseDragTo(view.get(), centreOf(kCodeD));
    mouseDragTo(view.get(), centreOf(kCodeD) + QPointF(2, 0));  // the same key: no new paint
    mouseRelease(view.get(), centreOf(kCodeD));
    mouseDragTo(view.get(), centreOf(kCodeF));  // button released: nothing
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(view->keyColor(key(kCodeD).layoutIndex), QColor(0, 0, 255));
    EXPECT_EQ(view->keyColor(key(kCodeF).layoutIndex), QColor(Qt::black));
    EXPECT_TRUE(view->checkedKeys().empty());

    view->setTool(KeyboardUserLightView::Tool::eyedropper);
    std::vector<QColor> picked;
    QObject::connect(view.get(), &KeyboardUserLightView::colourPicked,
                     [&picked](const QColor& colour) { picked.push_back(colour); });
    mouseClick(view.get(), centreOf(kCodeD));
    mouseClick(view.get(), centreOf(kCodeF));
    EXPECT_EQ(picked, (std::vector<QColor>{QColor(0, 0, 255), QColor(Qt::black)}));
    EXPECT_TRUE(view->checkedKeys().empty());
}
