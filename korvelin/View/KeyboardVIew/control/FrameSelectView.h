#pragma once

#include <QWidget>

// The selection band of a key picture: a dashed green border, 5 points wide, drawn inside its
// bounds while both its width and its height exceed 10 points; nothing otherwise (a zero frame
// hides it). It lets the mouse through to the picture under it.
class FrameSelectView : public QWidget {
    Q_OBJECT

public:
    // Width of the border, in points.
    static constexpr int kBorderWidth = 5;
    // The border is drawn only when both sides are longer than this, in points.
    static constexpr int kMinimumSide = 10;

    explicit FrameSelectView(QWidget* parent = nullptr);

    // Whether the border is drawn at the current size.
    bool showsBorder() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
