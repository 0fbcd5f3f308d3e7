#pragma once

#include <QLabel>
#include <QTimer>

// A short confirmation over the top of the window ("Saved", "Applied to the keyboard"), or a
// failure in the failure colour ("Could not save: ..."): shown without taking the focus or
// blocking anything, it hides by itself after kShowMs (kFailureShowMs for a failure), or when
// the next message replaces it. Clicks go through to what lies under it.
class FeedbackLine : public QLabel {
    Q_OBJECT

public:
    static constexpr int kShowMs = 2500;
    // A failure stays longer: it asks the user to act.
    static constexpr int kFailureShowMs = 6000;
    // Distance from the top of the parent, in pixels: above the pages' lists and buttons.
    static constexpr int kTopMargin = 4;

    // `leftInset`: the width of the parent's left column the line is not centred over.
    FeedbackLine(QWidget* parent, int leftInset);

    // Shows `text` centred at the top of the parent's area right of `leftInset` and restarts
    // the time it stays.
    void showMessage(const QString& text);
    // Shows `text` in the same place as a failure.
    void showFailure(const QString& text);
    // True while the text shown is a failure.
    bool showsFailure() const { return failure_; }

private:
    void present(const QString& text, bool failure);

    bool failure_ = false;
    int leftInset_;
    QTimer hideTimer_;
};
