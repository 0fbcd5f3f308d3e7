#pragma once

#include <QLabel>
#include <QTimer>

// A short confirmation over the top of the window ("Saved", "Applied to the keyboard"):
// shown without taking the focus or blocking anything, it hides by itself after kShowMs, or
// when the next confirmation replaces it. Clicks go through to what lies under it.
class FeedbackLine : public QLabel {
    Q_OBJECT

public:
    static constexpr int kShowMs = 2500;
    // Distance from the top of the parent, in pixels: above the pages' lists and buttons.
    static constexpr int kTopMargin = 4;

    // `leftInset`: the width of the parent's left column the line is not centred over.
    FeedbackLine(QWidget* parent, int leftInset);

    // Shows `text` centred at the top of the parent's area right of `leftInset` and restarts
    // the time it stays.
    void showMessage(const QString& text);

private:
    int leftInset_;
    QTimer hideTimer_;
};
