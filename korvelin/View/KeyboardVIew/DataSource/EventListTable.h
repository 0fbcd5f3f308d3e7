#pragma once

#include "View/KeyboardVIew/DataSource/PageListTable.h"

// The macro page's event list: a page list whose rows the user can drag to another place. A
// drag starts when the left button moves a row further than the platform's drag distance; while
// it lasts a line shows where the row would go and the selection does not follow the pointer.
// Releasing the button reports rowDragged (from, to) with `to` the row's index in the list after
// the move; a drop where the row already is reports nothing. The list itself changes nothing:
// the receiver reloads it.
class EventListTable : public PageListTable {
    Q_OBJECT

public:
    using PageListTable::PageListTable;

    // Whether a drag may start (the page turns it off while recording).
    void setDragAllowed(bool allowed);
    bool dragging() const { return dragFrom_ >= 0; }

signals:
    void rowDragged(int from, int to);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The gap (0 = before the first row, rowCount() = after the last) nearest to `y`.
    int gapAt(int y) const;
    void endDrag();

    bool dragAllowed_ = true;
    int pressedRow_ = -1;
    QPoint pressedAt_;
    int dragFrom_ = -1;
    int gap_ = -1;
};
