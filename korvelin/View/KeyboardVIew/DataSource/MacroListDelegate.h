#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

// Rows of the macro page's two lists.
// - Macro list (Kind::macros): a circle icon (filled orange while the row is hovered or
//   selected) and the macro's name. A double click renames the macro in place, with at most
//   kMaxNameLength characters; when editing ends the delegate emits nameEdited (row, text) from
//   the event loop, once the list has let go of the editor, and leaves the list's contents to
//   the receiver.
// - Event list (Kind::events): the row's number, then its text with a leading bracketed tag
//   ("[KEY DOWN] A") dimmed. Not editable.
class MacroListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Kind { macros, events };

    static constexpr int kRowHeight = 30;
    static constexpr int kMaxNameLength = 30;

    explicit MacroListDelegate(Kind kind, QObject* parent = nullptr);

    // Installs the delegate on the list and dresses the list to match the rows: fixed row
    // height, hover tracking, no keyboard focus (the page's lists are driven by the mouse), and
    // for the macro list renaming by double click.
    static MacroListDelegate* install(QAbstractItemView* list, Kind kind);

    Kind kind() const { return kind_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

signals:
    void nameEdited(int row, const QString& text);

private:
    Kind kind_;
};
