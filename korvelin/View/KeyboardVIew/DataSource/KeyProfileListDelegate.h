#pragma once

#include <QStyledItemDelegate>

class NotificationCenter;
class QAbstractItemView;

// Rows of the key page's profile list: a circle icon (hollow, filled orange while the row is
// hovered or selected) and the profile name. Renaming edits the name in place; when editing
// ends the row posts "keyTableItemViewEdit" with {"index": row, "text": the edited name} from
// the event loop, once the list has let go of the editor, and leaves the list's contents to
// whoever handles that notification.
class KeyProfileListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 34;

    explicit KeyProfileListDelegate(NotificationCenter* center = nullptr, QObject* parent = nullptr);

    // Installs the delegate on the list and dresses the list to match the rows.
    static KeyProfileListDelegate* install(QAbstractItemView* list, NotificationCenter* center);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    NotificationCenter* center_;
};
