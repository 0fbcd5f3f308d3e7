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
// With Control held a press toggles the pressed key's mark and the band adds the keys it
// touches to the marks held at the press; with Alt held a press removes the pressed key's mark
// and the band removes the keys it touches from them. Control and Alt win over Shift.
// Other tools: the brush paints every key the pointer presses or is dragged over with the brush
// colour at once (marks untouched); the eyedropper reports the colour of the pressed key.
// Painting changes only the picture; storing and sending are the page's.
class KeyboardUserLightView : public KeyboardLightView {
    Q_OBJECT

public:
    // Distance, in points on either axis, that a press must be dragged before the band starts.
    static constexpr float kBandThreshold = 12.0F;

    // Whether the left Shift key is held now.
    using ShiftHeld = std::function<bool()>;

    // What a left-button press on a key does.
    enum class Tool { mark, brush, eyedropper };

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
    // Marks the keys at `layoutIndexes` (invalid ones are ignored); unless `add`, every other
    // key loses its mark.
    void setCheckedKeys(const std::vector<int>& layoutIndexes, bool add);
    // Every key gets, or loses, its mark.
    void setAllChecks(bool on);

    Tool tool() const { return tool_; }
    void setTool(Tool tool) { tool_ = tool; }
    // Colour the brush paints with.
    QColor brushColor() const { return brushColor_; }
    void setBrushColor(const QColor& colour) { brushColor_ = colour; }

signals:
    // The set of marked keys may have changed.
    void marksChanged();
    // The brush gave keys a new colour.
    void keysPainted();
    // The eyedropper was pressed on a key with this colour.
    void colourPicked(const QColor& colour);

public:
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
    // How the marks at the press change with the band or a press.
    enum class MarkMode { replace, add, remove };
    void paintWithBrush(int layoutIndex);

    FrameSelectView frameSelectView_{this};
    ShiftHeld shiftHeld_;
    QPointF ptMouseDown_;
    QRectF frameSelect_;
    // A left-button press on the picture has not been released yet.
    bool pressed_ = false;
    Tool tool_ = Tool::mark;
    QColor brushColor_ = Qt::black;
    MarkMode markMode_ = MarkMode::replace;
    // Marks held when the press happened (for the band of Control and Alt).
    std::vector<bool> checksAtPress_;
};
