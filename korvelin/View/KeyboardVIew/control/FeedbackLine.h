#pragma once

#include <QLabel>
#include <QTimer>

// A short confirmation over the bottom of the window ("Saved", "Applied to the keyboard"):
// shown without taking the focus or blocking anything, it hides by itself after kShowMs, or
// when the next confirmation replaces it. Clicks go through to what lies under it.
class FeedbackLine : public QLabel {
    Q_OBJECT

public:
    static constexpr int kShowMs = 2500;
    // Distance from the bottom of the parent, in pixels.
    static constexpr int kBottomMargin = 18;

    explicit FeedbackLine(QWidget* parent);

    // Shows `text` centred at the bottom of the parent and restarts the time it stays.
    void showMessage(const QString& text);

private:
    QTimer hideTimer_;
};
