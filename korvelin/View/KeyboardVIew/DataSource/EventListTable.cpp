/*
 * Adds drag-to-reorder to a page list through its mouse handlers. A press records the row and the
 * point. A move past the drag distance turns that into a drag, which scrolls near the edges and
 * tracks the gap under the pointer. paintEvent draws an orange line at that gap, and release turns
 * the gap into a destination row and emits rowDragged. endDrag resets the shared state on every
 * press, on release, and when drags are turned off.
 */
#include "View/KeyboardVIew/DataSource/EventListTable.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "View/KeyboardVIew/control/Palette.h"

namespace {

constexpr int kIndicatorWidth = 2;
// Within this distance of the list's top or bottom edge a drag scrolls the list.
constexpr int kScrollMargin = 12;

}  // namespace

void EventListTable::setDragAllowed(bool allowed) {
    dragAllowed_ = allowed;
    if (!allowed) {
        endDrag();
    }
}

void EventListTable::mousePressEvent(QMouseEvent* event) {
    endDrag();
    // Only a left press records a row. indexAt gives row -1 on empty space, so a press below the
    // last row cannot start a drag.
    pressedRow_ = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()).row() : -1;
    pressedAt_ = event->position().toPoint();
    PageListTable::mousePressEvent(event);
}

void EventListTable::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (dragFrom_ < 0) {
        if (!dragAllowed_ || pressedRow_ < 0 || !(event->buttons() & Qt::LeftButton) ||
            (at - pressedAt_).manhattanLength() < QApplication::startDragDistance()) {
            PageListTable::mouseMoveEvent(event);
            return;
        }
        dragFrom_ = pressedRow_;
        setState(QAbstractItemView::NoState);  // the selection stays on the dragged row
    }
    // Each move event inside the margin scrolls one step, so scrolling continues only while the
    // mouse keeps moving.
    if (at.y() < kScrollMargin) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    } else if (at.y() > viewport()->height() - kScrollMargin) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }
    gap_ = gapAt(at.y());
    viewport()->update();
}

void EventListTable::mouseReleaseEvent(QMouseEvent* event) {
    if (dragFrom_ < 0 || event->button() != Qt::LeftButton) {
        pressedRow_ = -1;
        PageListTable::mouseReleaseEvent(event);
        return;
    }
    const int from = dragFrom_;
    const int gap = gapAt(event->position().toPoint().y());
    endDrag();
    // Taking the row out first moves the gaps after it up by one.
    const int to = gap > from ? gap - 1 : gap;
    // Example: dragging row 1 into gap 3 (between rows 2 and 3) gives to = 2. Gap 1 or gap 2 gives
    // to = 1, the same as from, so nothing is emitted. The rowCount check skips rows that vanished
    // during the drag.
    if (to != from && from < rowCount()) {
        emit rowDragged(from, to);
    }
}

void EventListTable::paintEvent(QPaintEvent* event) {
    PageListTable::paintEvent(event);
    if (dragFrom_ < 0 || gap_ < 0 || rowCount() == 0) {
        return;
    }
    // A gap after the last row is drawn one pixel below that row's bottom edge.
    const int y = gap_ < rowCount() ? visualRect(model()->index(gap_, 0)).top()
                                    : visualRect(model()->index(rowCount() - 1, 0)).bottom() + 1;
    QPainter painter(viewport());
    painter.fillRect(QRect(0, y - kIndicatorWidth / 2, viewport()->width(), kIndicatorWidth),
                     palette::highlightOrange());
}

int EventListTable::gapAt(int y) const {
    const int row = rowAt(y);
    if (row < 0) {
        // Off any row: above the top gives gap 0, below the rows gives the gap after the last row,
        // and an empty list gives 0.
        return y < 0 || rowCount() == 0 ? 0 : rowCount();
    }
    const QRect rect = visualRect(model()->index(row, 0));
    // The upper half of a row maps to the gap before it, the lower half to the gap after it.
    return y < rect.center().y() ? row : row + 1;
}

void EventListTable::endDrag() {
    pressedRow_ = -1;
    if (dragFrom_ >= 0) {
        dragFrom_ = -1;
        gap_ = -1;
        viewport()->update();
    }
}
