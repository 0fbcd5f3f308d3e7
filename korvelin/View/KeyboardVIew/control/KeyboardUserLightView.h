#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <utility>
#include <vector>

#include "View/KeyboardVIew/Layout/KeyListBuilder.h"
#include "View/KeyboardVIew/control/FrameSelectView.h"
#include "View/KeyboardVIew/control/KeyColorView.h"
#include "View/KeyboardVIew/control/KeyboardPicture.h"

// The user lighting picture: the keyboard image with one KeyColorView per key beneath it (the
// key's colour, showing through the image's transparent key areas) and the selection layer
// above it, whose check marks (SelectKeyView::keyCheck, a dashed orange border) name the keys
// that the next colour paints. Over everything lies the selection band (FrameSelectView). The
// image's dark legends are drawn again in light ink on keys whose colour is too dark for them.
//
// Marking with the left mouse button, in widget coordinates (top-left origin):
//   press    the key under the pointer becomes selectKeyItem (a press between keys keeps the
//            previous one); then, unless the left Shift key is held, every other key loses its
//            mark; selectKeyItem gets the mark.
//   drag     once the pointer is more than 12 points away from the press on either axis, the
//            band spans the press point and the pointer, and exactly the keys it touches are
//            marked (keys outside lose their mark, Shift or not); smaller moves change nothing.
//   release  the band is hidden; the marks stay.
// Painting changes only the picture; storing and sending are the page's.
class KeyboardUserLightView : public KeyboardPicture {
    Q_OBJECT

public:
    // Distance, in points on either axis, that a press must be dragged before the band starts.
    static constexpr float kBandThreshold = 12.0F;

    // Whether the left Shift key is held now.
    using ShiftHeld = std::function<bool()>;

    explicit KeyboardUserLightView(QWidget* parent = nullptr);

    // Builds the picture from the image and key list: every key black and unmarked, the band
    // hidden on top. The hovered and selected keys are kept.
    void build(int type, const QPixmap& kb_image, const std::vector<KeyData>& keyArray);
    // How a press learns about the left Shift key; without one, Shift counts as released.
    void setShiftHeld(ShiftHeld shiftHeld) { shiftHeld_ = std::move(shiftHeld); }

    // Every key becomes black and loses its mark. hoverKeyItem and selectKeyItem stay.
    void resetKeyColor();
    // Every marked key, and the key selectKeyItem when there is one, takes `color`.
    void setCheckItemColor(const QColor& color);
    // One key's colour; an index outside the list does nothing.
    void setKeyColor(int layoutIndex, const QColor& color);

    // The key's colour item; nullptr for an index outside the list. Good until the next build.
    const KeyColorView* keyColorView(int layoutIndex) const;
    // Layout indexes of the marked keys, ascending.
    std::vector<int> checkedKeys() const;

    const FrameSelectView& frameSelectView() const { return frameSelectView_; }
    // Where the last press happened, and the band of the last drag beyond the threshold.
    QPointF ptMouseDown() const { return ptMouseDown_; }
    QRectF frameSelect() const { return frameSelect_; }

protected:
    QColor keyFillColor(int layoutIndex) const override;
    void paintKeyOverlay(QPainter& painter, int layoutIndex) const override;
    void hoverLeftKey(int layoutIndex) override;
    void hoverEnteredKey(int layoutIndex) override;
    void paintEvent(QPaintEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setAllChecks(bool on);

    std::vector<KeyColorView> keyColorViews_;
    FrameSelectView frameSelectView_{this};
    ShiftHeld shiftHeld_;
    QPointF ptMouseDown_;
    QRectF frameSelect_;
    // A left-button press on the picture has not been released yet.
    bool pressed_ = false;
};
