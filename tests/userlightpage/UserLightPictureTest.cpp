// The user lighting picture and its selection band on their own: what they paint and which
// state survives colour input and clearing.

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <memory>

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
