#pragma once

#include <QList>
#include <QString>
#include <QTableWidget>
#include <QVariantMap>

// Identifiers of the window's lists; the controller routes selection changes by them.
namespace listid {
inline const QString kKeyProfileList = QStringLiteral("keyprofilelist");
inline const QString kLightMode = QStringLiteral("lightmode");
inline const QString kUserLightList = QStringLiteral("userlightlist");
inline const QString kMacroList = QStringLiteral("macrolist");
inline const QString kRecordList = QStringLiteral("recordlist");
}  // namespace listid

// A one-column list of a page ("keyprofilelist", "lightmode", "userlightlist", "macrolist",
// "recordlist"). Its rows are dictionaries; the column shows each row's value under the
// display key. The list reports a selection change (selectionDidChange) whenever its selected
// row actually changes, whether the user clicked a row or the program selected one;
// selecting the row that is already selected reports nothing, and reloading the rows keeps
// the selected row (when it still exists) without reporting.
class PageListTable : public QTableWidget {
    Q_OBJECT

public:
    PageListTable(const QString& identifier, const QString& displayKey, QWidget* parent = nullptr);

    const QString& identifier() const { return identifier_; }

    // Replaces the rows. The selected row index is kept when it still names a row, else the
    // list ends without selection; neither reports a change.
    void reloadData(const QList<QVariantMap>& rows);
    const QList<QVariantMap>& rows() const { return rows_; }

    // Selects exactly `row` (-1: no row). Reports a change when the selected row differs.
    void selectRowIndex(int row);
    // The selected row, -1 for none.
    int selectedRow() const { return selectedRow_; }

signals:
    void selectionDidChange(PageListTable* table);
    // The user clicked the row that was already selected (pressed and released on it), which
    // changes no selection.
    void selectedRowClicked(PageListTable* table);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applySelection(int row);
    void onSelectionModelChanged();

    QString identifier_;
    QString displayKey_;
    QList<QVariantMap> rows_;
    int selectedRow_ = -1;
    int pressedSelectedRow_ = -1;  // the selected row while the left button is down on it
    bool updating_ = false;
};
