#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <utility>
#include <vector>

#include "View/KeyboardVIew/control/FrameSelectView.h"
#include "View/KeyboardVIew/control/KeyboardLightView.h"

// The user lighting picture: a lighting picture (one KeyColorView per key under the keyboard
// image, built with buildLightPicture) whose selection layer's check marks
// (SelectKeyView::keyCheck, a dashed orange border) name the keys that the next colour paints.
// Over everything lies the selection band (FrameSelectView). The image's dark legends are drawn
// again in light ink on keys whose colour is too dark for them, and a check mark gets a dark
// inner line, so both stay readable on any key colour.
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
class KeyboardUserLightView : public KeyboardLightView {
    Q_OBJECT

public:
    // Distance, in points on either axis, that a press must be dragged before the band starts.
    static constexpr float kBandThreshold = 12.0F;

    // Whether the left Shift key is held now.
    using ShiftHeld = std::function<bool()>;

    explicit KeyboardUserLightView(QWidget* parent = nullptr);

    // How a press learns about the left Shift key; without one, Shift counts as released.
    void setShiftHeld(ShiftHeld shiftHeld) { shiftHeld_ = std::move(shiftHeld); }

    // Every key becomes black and loses its mark. hoverKeyItem and selectKeyItem stay.
    void resetKeyColor();
    // Every marked key takes `color`; a key without the mark keeps its colour, also when it is
    // selectKeyItem (a band started between keys leaves the key pressed last unmarked).
    void setCheckItemColor(const QColor& color);

    // Layout indexes of the marked keys, ascending.
    std::vector<int> checkedKeys() const;

    // The key's colour, and "marked" when it carries the mark.
    QString keyStateText(int layoutIndex) const override;
    // The key becomes selectKeyItem and gets the mark (the other marks stay).
    void findKey(int layoutIndex) override;

    const FrameSelectView& frameSelectView() const { return frameSelectView_; }
    // Where the last press happened, and the band of the last drag beyond the threshold.
    QPointF ptMouseDown() const { return ptMouseDown_; }
    QRectF frameSelect() const { return frameSelect_; }

protected:
    // Enter or Space: the key becomes selectKeyItem and its mark is turned on or off; the other
    // keys keep theirs, so several keys are marked one after another.
    void activateKey(int layoutIndex) override;
    void paintKeyOverlay(QPainter& painter, int layoutIndex) const override;
    void paintEvent(QPaintEvent* event) override;
    void hoverLeftKey(int layoutIndex) override;
    void hoverEnteredKey(int layoutIndex) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setAllChecks(bool on);

    FrameSelectView frameSelectView_{this};
    ShiftHeld shiftHeld_;
    QPointF ptMouseDown_;
    QRectF frameSelect_;
    // A left-button press on the picture has not been released yet.
    bool pressed_ = false;
};
