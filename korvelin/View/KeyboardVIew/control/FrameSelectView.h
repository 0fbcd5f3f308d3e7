#pragma once

#include <QRect>

class QPainter;
class QWidget;

// The selection band of a key picture, painted by the picture over everything else (it is no
// widget of its own): a dashed green border, 5 points wide, drawn inside its frame while both
// the frame's width and height exceed 10 points; nothing otherwise (a zero frame hides it).
class FrameSelectView {
public:
    // Width of the border, in points.
    static constexpr int kBorderWidth = 5;
    // The border is drawn only when both sides are longer than this, in points.
    static constexpr int kMinimumSide = 10;

    // `owner`: the widget that paints the band; not null, and it outlives the band.
    explicit FrameSelectView(QWidget* owner) : owner_(owner) {}

    // The band's frame in the owner, in widget coordinates (top-left origin).
    QRect geometry() const { return geometry_; }
    // Moves the band; the areas it leaves and covers are repainted.
    void setGeometry(const QRect& frame);
    // Whether the border is drawn at the current size.
    bool showsBorder() const;

    // Draws the border; the painter's state is kept.
    void paint(QPainter& painter) const;

private:
    QWidget* owner_;
    QRect geometry_;
};
