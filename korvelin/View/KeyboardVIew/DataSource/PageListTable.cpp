/*
 * Keeps a one-column table of dictionary rows and its own selected-row index in step with Qt's
 * selection model. Changes made by the program (reloadData, selectRowIndex) set updating_ around
 * applySelection so the selection model's signal is ignored, and selectRowIndex then reports the
 * change itself. Changes made by the user arrive through onSelectionModelChanged, which reports
 * only when the row differs. The press and release handlers together detect a click on the row
 * that is already selected, which Qt reports as no selection change.
 */
#include "View/KeyboardVIew/DataSource/PageListTable.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <utility>

PageListTable::PageListTable(const QString& identifier, const QString& displayKey, QWidget* parent)
    : QTableWidget(0, 1, parent), identifier_(identifier), displayKey_(displayKey) {
    setObjectName(identifier);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setVisible(false);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setVisible(false);
    setShowGrid(false);
    // Every selection change, from the user or from applySelection, passes through
    // onSelectionModelChanged; updating_ tells the two apart.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PageListTable::onSelectionModelChanged);
}

void PageListTable::reloadData(const QList<QVariantMap>& rows) {
    updating_ = true;
    rows_ = rows;
    // Emptying the table first drops every old item before the new rows are filled.
    setRowCount(0);
    setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r) {
        setItem(r, 0, new QTableWidgetItem(rows_[r].value(displayKey_).toString()));
    }
    // For example, row 4 selected and 3 rows reloaded gives -1, and the selection is cleared
    // without a report.
    if (selectedRow_ >= rowCount()) {
        selectedRow_ = -1;
    }
    applySelection(selectedRow_);
    updating_ = false;
}

void PageListTable::selectRowIndex(int row) {
    // An out-of-range row, such as 7 with 5 rows, means no selection.
    if (row < -1 || row >= rowCount()) {
        row = -1;
    }
    if (row == selectedRow_) {
        return;
    }
    updating_ = true;
    applySelection(row);
    updating_ = false;
    // The model's signal was ignored, so the index is set here and reported exactly once.
    selectedRow_ = row;
    emit selectionDidChange(this);
}

void PageListTable::applySelection(int row) {
    // Clearing first makes -1 leave nothing selected.
    clearSelection();
    if (row >= 0) {
        selectionModel()->select(model()->index(row, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // NoUpdate moves the current cell without altering the selection just made.
        setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
    }
}

void PageListTable::onSelectionModelChanged() {
    if (updating_) {
        return;
    }
    const QModelIndexList selected = selectionModel()->selectedRows();
    // With single selection there is at most one selected row.
    const int row = selected.isEmpty() ? -1 : selected.first().row();
    if (row == selectedRow_) {
        return;
    }
    selectedRow_ = row;
    emit selectionDidChange(this);
}

void PageListTable::mousePressEvent(QMouseEvent* event) {
    const int row = indexAt(event->position().toPoint()).row();
    // Remembered only for a left press on the row already selected; any other press forgets it.
    pressedSelectedRow_ = event->button() == Qt::LeftButton && row >= 0 && row == selectedRow_ ? row
                                                                                               : -1;
    QTableWidget::mousePressEvent(event);
}

void PageListTable::mouseReleaseEvent(QMouseEvent* event) {
    // The base handler runs first so any selection change it makes is settled before the check;
    // exchange also resets the row for the next press.
    QTableWidget::mouseReleaseEvent(event);
    const int pressed = std::exchange(pressedSelectedRow_, -1);
    if (event->button() == Qt::LeftButton && pressed >= 0 && pressed == selectedRow_ &&
        indexAt(event->position().toPoint()).row() == pressed) {
        emit selectedRowClicked(this);
    }
}
