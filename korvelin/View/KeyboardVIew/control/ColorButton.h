#pragma once

#include <QColor>
#include <QWidget>

class NotificationCenter;

// A colour button: fills its area with btn_color and strokes a 3-point border. Releasing the
// mouse on it posts "colorButtonAction" with its tag (int). A button whose isDiasble is set,
// or that is disabled as a widget, ignores clicks and is drawn greyed.
//
// Drawing: fill at alpha 0.5 when isDiasble, 0.9 while pressed, else opaque; border grey
// 128/128/128 when isDiasble, 180/81/0 while the mouse is over it, else 180/180/180.
class ColorButton : public QWidget {
    Q_OBJECT

public:
    // Initial colour of every colour button (the window's orange).
    static QColor initialColor();
    static constexpr int kBorderWidth = 3;

    explicit ColorButton(int tag, QWidget* parent = nullptr, NotificationCenter* center = nullptr);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    QColor btn_color() const { return btnColor_; }
    void setBtnColor(const QColor& colour);

    bool isHover() const { return isHover_; }
    bool isDown() const { return isDown_; }
    bool isDiasble() const { return isDiasble_; }
    void setDiasble(bool on);

    // The colours the button paints now (for its tests and for pictures of it).
    QColor fillColor() const;
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Enter or Space: as a click (nothing while the button ignores clicks).
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool acceptsClicks() const;

    NotificationCenter* center_;
    int tag_;
    QColor btnColor_;
    bool isHover_ = false;
    bool isDown_ = false;
    bool isDiasble_ = false;
};
