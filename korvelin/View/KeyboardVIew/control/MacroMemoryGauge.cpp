/*
 * Builds the macro-memory gauge from three labels and a progress bar placed by fixed geometry, not
 * by a layout. The constructor calls showUse with zero so that the share and bar are styled before
 * any text arrives. setTitle places the title row and bar from the current width. layoutNote gives
 * the note whatever height is left, and showUse restyles the share and bar red whenever the memory
 * is full.
 */
#include "View/KeyboardVIew/control/MacroMemoryGauge.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>

#include "View/KeyboardVIew/control/Palette.h"

namespace {

constexpr int kTitleHeight = 22;
constexpr int kBarHeight = 12;
constexpr int kShareWidth = 70;
constexpr int kGap = 6;
constexpr int kPercentMax = 100;

// Red of a full memory: the bar's fill, the share and the note (text contrast above 4.5:1 on
// the page background).
const QColor kFullRed(240, 96, 84);

// The chunk is rounded 3 px inside a groove rounded 4 px with a 1 px border.
QString barStyle(const QColor& fill) {
    return QStringLiteral(
               "QProgressBar { background: %1; border: 1px solid %2; border-radius: 4px; }"
               "QProgressBar::chunk { background: %3; border-radius: 3px; }")
        .arg(palette::windowBackground().name(), palette::frame().name(), fill.name());
}

}  // namespace

MacroMemoryGauge::MacroMemoryGauge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("macro_memory_gauge"));
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("macro_label_memory"));
    share_ = new QLabel(this);
    share_->setObjectName(QStringLiteral("macro_label_memoryshare"));
    share_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("macro_memory_bar"));
    bar_->setRange(0, kPercentMax);
    bar_->setTextVisible(false);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("macro_label_memorynote"));
    note_->setWordWrap(true);
    note_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    note_->setStyleSheet(QStringLiteral("color: %1;").arg(kFullRed.name()));
    note_->hide();
    showUse(0, false, {});
}

void MacroMemoryGauge::setTitle(const QString& title) {
    title_->setText(title);
    // Positions depend on width() at the time of the call, so setTitle should come after the gauge
    // has its final size; e.g. a width of 300 gives a 230 px title and a 70 px share starting at x
    // 230.
    title_->setGeometry(0, 0, width() - kShareWidth, kTitleHeight);
    share_->setGeometry(width() - kShareWidth, 0, kShareWidth, kTitleHeight);
    bar_->setGeometry(0, kTitleHeight + kGap, width(), kBarHeight);
    layoutNote();
}

void MacroMemoryGauge::showUse(int percent, bool full, const QString& note) {
    percent_ = percent;
    full_ = full;
    // The bar only covers 0 to 100, so a share of 130 fills it completely while the label still
    // reads "130 %".
    bar_->setValue(std::clamp(percent, 0, kPercentMax));
    share_->setText(QStringLiteral("%1 %").arg(percent));
    share_->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;").arg((full ? kFullRed : palette::text()).name()));
    bar_->setStyleSheet(barStyle(full ? kFullRed : palette::highlightOrange()));
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
    layoutNote();
}

QString MacroMemoryGauge::shareText() const { return share_->text(); }

QString MacroMemoryGauge::note() const { return note_->isVisible() ? note_->text() : QString(); }

void MacroMemoryGauge::layoutNote() {
    // The note starts at 22 + 6 + 12 + 6 = 46 px; a gauge shorter than that gives the note zero
    // height instead of a negative one.
    const int y = kTitleHeight + kGap + kBarHeight + kGap;
    note_->setGeometry(0, y, width(), std::max(0, height() - y));
}
