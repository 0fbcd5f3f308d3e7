/*
 * Shows a short status label over the top of its parent. showMessage and showFailure both go
 * through present, which restyles the label only when the failure state changes. present then
 * sizes the label to the text plus padding and centres it in the area right of the inset. Finally
 * it raises the label and restarts a single-shot timer whose timeout hides it.
 */
#include "View/KeyboardVIew/control/FeedbackLine.h"

#include "View/KeyboardVIew/control/Announcement.h"

#include "View/KeyboardVIew/control/Palette.h"

namespace {

constexpr int kHorizontalPadding = 18;
constexpr int kHeight = 30;

// On cardBackground: text 10.6:1; framed in the highlight colour like the window's other accents.
const char* const kStyle =
    "QLabel#feedback_line { background: @cardBackground; color: @text;"
    "  border: 1px solid @highlightOrange; border-radius: 6px; font-size: 13px; font-weight: bold; }";
// A failure: text and frame in the failure colour (5.8:1), never mistaken for a confirmation.
const char* const kFailureStyle =
    "QLabel#feedback_line { background: @cardBackground; color: @failureText;"
    "  border: 2px solid @failureText; border-radius: 6px; font-size: 13px; font-weight: bold; }";

}  // namespace

FeedbackLine::FeedbackLine(QWidget* parent, int leftInset) : QLabel(parent), leftInset_(leftInset) {
    setObjectName(QStringLiteral("feedback_line"));
    setStyleSheet(palette::styleSheet(kStyle));
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setFocusPolicy(Qt::NoFocus);
    hide();
    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(kShowMs);
    connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
}

void FeedbackLine::showMessage(const QString& text) { present(text, false); }

void FeedbackLine::showFailure(const QString& text) { present(text, true); }

void FeedbackLine::present(const QString& text, bool failure) {
    // The style sheet is reset only when the kind of message changes, so a run of messages of the
    // same kind keeps the style already applied.
    if (failure != failure_) {
        failure_ = failure;
        setStyleSheet(palette::styleSheet(failure ? kFailureStyle : kStyle));
    }
    setText(text);
    ensurePolished();  // the style sheet's font sets the width
    const int width = fontMetrics().horizontalAdvance(text) + 2 * kHorizontalPadding;
    const QWidget* area = parentWidget();
    // With a parent 800 wide, an inset of 200 and a label 164 wide, x = 200 + (800 - 200 - 164) /
    // 2 = 418. Without a parent the area counts as zero width and x becomes negative.
    const int x = leftInset_ + ((area != nullptr ? area->width() : 0) - leftInset_ - width) / 2;
    setGeometry(x, kTopMargin, width, kHeight);
    show();
    raise();
    // Restarting on every call gives a new message its full time, even if the previous one was
    // about to hide.
    hideTimer_.start(failure ? kFailureShowMs : kShowMs);
    announce(this);
}
