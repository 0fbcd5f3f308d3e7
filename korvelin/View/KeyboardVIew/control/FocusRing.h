#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <map>

// Makes the keyboard focus visible in every window of the application: a ring round the widget
// that has the focus, 2 px in the focus colour outside a 2 px dark line (palette::focusRing,
// palette::focusRingInner), so that one of the two stands out against any surroundings. The
// ring is an overlay in the focus widget's window, over its siblings, letting the mouse
// through; it follows the widget's moves and size and goes when the widget loses the focus or
// is hidden. Widgets that show their own focus inside (a picture's key cursor) are ringed too.
class FocusRing : public QObject {
    Q_OBJECT

public:
    // Space between a widget's edge and the ring's outside, in pixels.
    static constexpr int kMargin = 4;
    static constexpr int kLineWidth = 2;
    // A widget whose visible part is smaller than its rectangle names that part (a QRect in its
    // own coordinates) in this property; the ring goes round it instead.
    static constexpr const char* kAreaProperty = "focusRingArea";

    explicit FocusRing(QObject* parent = nullptr);
    ~FocusRing() override;
    FocusRing(const FocusRing&) = delete;
    FocusRing& operator=(const FocusRing&) = delete;

    // The widget the ring surrounds now; nullptr while none is ringed.
    QWidget* target() const { return target_; }
    // The overlay showing the ring now (nullptr while none is ringed).
    QWidget* overlay() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* focus);
    void place();

    QPointer<QWidget> target_;
    // One overlay per window, made on first use; it dies with its window.
    std::map<QWidget*, QPointer<QWidget>> overlays_;
};
