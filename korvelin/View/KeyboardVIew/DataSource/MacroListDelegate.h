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
//   ("[KEY DOWN] A") dimmed. A row is edited in place as its kEditorRole says (the list's
//   edit (index) opens the editor):
//   - EventEditor::delay: a field with the row's kEditTextRole; when editing ends (Return, or
//     the focus leaves) the delegate emits delayEdited (row, text) from the event loop; Escape
//     ends it without.
//   - EventEditor::key: a read-only field showing the key prompt, named kKeyEditorName. It takes
//     every key (none reaches another control); the page sets the chosen usage as its
//     kKeyUsageProperty and takes the focus away, and the delegate then emits keyChosen (row,
//     usage) from the event loop. Without a chosen key, leaving it chooses nothing.
class MacroListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Kind { macros, events };
    // How an event row is edited (kEditorRole).
    enum class EventEditor { none = 0, delay = 1, key = 2 };

    static constexpr int kEditorRole = Qt::UserRole + 1;
    static constexpr int kEditTextRole = Qt::UserRole + 2;
    static constexpr const char* kKeyEditorName = "eventKeyEditor";
    static constexpr const char* kDelayEditorName = "eventDelayEditor";
    static constexpr const char* kKeyUsageProperty = "keyUsage";

    static constexpr int kRowHeight = 30;
    static constexpr int kMaxNameLength = 30;

    explicit MacroListDelegate(Kind kind, QObject* parent = nullptr);

    // Installs the delegate on the list and dresses the list to match the rows: fixed row
    // height, hover tracking, no keyboard focus (the page's lists are driven by the mouse), and
    // for the macro list renaming by double click.
    static MacroListDelegate* install(QAbstractItemView* list, Kind kind);

    Kind kind() const { return kind_; }
    // The text the key editor shows until a key is pressed.
    void setKeyPrompt(const QString& prompt) { keyPrompt_ = prompt; }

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
    void delayEdited(int row, const QString& text);
    void keyChosen(int row, int usage);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Kind kind_;
    QString keyPrompt_;
};
