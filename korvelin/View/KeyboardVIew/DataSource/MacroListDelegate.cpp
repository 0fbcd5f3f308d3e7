/*
 * One delegate serves two lists, chosen by Kind. The macros kind draws a circle icon and a name,
 * renamed in place with a length-capped QLineEdit. The events kind draws a 1-based number gutter,
 * a dimmed leading "[...]" tag and the event text. Its editor is picked per row from kEditorRole:
 * none, a delay field, or a read-only key field whose key events eventFilter swallows. Edits never
 * write the model; setModelData emits nameEdited, delayEdited or keyChosen from the event loop, so
 * the receiver may rebuild the list.
 */
#include "View/KeyboardVIew/DataSource/MacroListDelegate.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QTableView>

#include "View/KeyboardVIew/control/Palette.h"

namespace {

constexpr int kIconLeft = 12;
constexpr int kIconSize = 10;
constexpr int kNameLeft = kIconLeft + kIconSize + 10;
constexpr qreal kIconPen = 1.5;
constexpr int kNumberWidth = 30;  // gutter of the event numbers
constexpr int kEventTextLeft = kNumberWidth + 10;
constexpr int kRightMargin = 6;
constexpr int kSelectionBarWidth = 3;

const QColor kRowSelected(52, 55, 62);
const QColor kIconIdle(150, 154, 162);
const QColor kDimText = palette::dimListText();

// Length of a leading "[...] " tag of an event text, 0 without one.
int tagLength(const QString& text) {
    // Examples: "[Down] A" has its ']' at 5 and a space at 6, so the result is 7. "[Down]" gives
    // 6. Text without a leading '[' or without any ']' gives 0.
    if (!text.startsWith(QLatin1Char('['))) {
        return 0;
    }
    const int close = text.indexOf(QLatin1Char(']'));
    if (close < 0) {
        return 0;
    }
    return close + 1 < text.size() && text.at(close + 1) == QLatin1Char(' ') ? close + 2 : close + 1;
}

}  // namespace

MacroListDelegate::MacroListDelegate(Kind kind, QObject* parent)
    : QStyledItemDelegate(parent), kind_(kind) {}

MacroListDelegate* MacroListDelegate::install(QAbstractItemView* list, Kind kind) {
    auto* delegate = new MacroListDelegate(kind, list);
    list->setItemDelegate(delegate);
    list->setMouseTracking(true);
    list->viewport()->setAttribute(Qt::WA_Hover);
    list->setFocusPolicy(Qt::StrongFocus);  // Tab reaches it; the arrows choose rows
    list->setTabKeyNavigation(false);       // Tab leaves the list; it never changes the row
    // Only the macros list opens editors by double click or the edit key. The events list gets no
    // edit triggers from here.
    list->setEditTriggers(kind == Kind::macros
                              ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              : QAbstractItemView::NoEditTriggers);
    if (auto* table = qobject_cast<QTableView*>(list)) {
        table->verticalHeader()->setDefaultSectionSize(kRowHeight);
        // Word wrap is off so long event texts stay on one line and are elided instead.
        table->setWordWrap(false);
    }
    return delegate;
}

void MacroListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool enabled = option.state & QStyle::State_Enabled;
    if (selected) {
        painter->fillRect(option.rect, kRowSelected);
        painter->fillRect(
            QRect(option.rect.left(), option.rect.top(), kSelectionBarWidth, option.rect.height()),
            palette::highlightOrange());
    }
    const QString text = index.data().toString();
    // Rows of a disabled list draw their text dimmed.
    const QColor textColour = enabled ? palette::text() : kDimText;
    if (kind_ == Kind::macros) {
        const QRectF icon(option.rect.left() + kIconLeft,
                          option.rect.center().y() - kIconSize / 2.0 + 0.5, kIconSize, kIconSize);
        // The icon lights only in an enabled list, even when a row is selected or hovered.
        const bool lit = enabled && (selected || hovered);
        painter->setPen(QPen(lit ? palette::highlightOrange() : kIconIdle, kIconPen));
        painter->setBrush(lit ? QBrush(palette::highlightOrange()) : Qt::NoBrush);
        painter->drawEllipse(icon);
        painter->setPen(textColour);
        const QRect area = option.rect.adjusted(kNameLeft, 0, -kRightMargin, 0);
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                          option.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
    } else {
        painter->setPen(kDimText);
        const QRect number(option.rect.left(), option.rect.top(), kNumberWidth, option.rect.height());
        // Event numbers are 1-based and right-aligned in the 30-px gutter.
        painter->drawText(number, Qt::AlignVCenter | Qt::AlignRight, QString::number(index.row() + 1));
        QRect area = option.rect.adjusted(kEventTextLeft, 0, -kRightMargin, 0);
        const int tag = tagLength(text);
        if (tag > 0) {
            const QString head = text.left(tag);
            painter->setPen(kDimText);
            painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, head);
            // The tag is drawn dim and never elided. The rest of the text starts after the tag's
            // pixel advance and is elided to the remaining width.
            area.setLeft(area.left() + option.fontMetrics.horizontalAdvance(head));
        }
        painter->setPen(textColour);
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                          option.fontMetrics.elidedText(text.mid(tag), Qt::ElideRight, area.width()));
    }
    painter->restore();
}

QSize MacroListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
}

QWidget* MacroListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex& index) const {
    const auto editorKind = static_cast<EventEditor>(index.data(kEditorRole).toInt());
    // An event row marked with no editor gets none, so editing it does nothing. The macros kind
    // ignores the role.
    if (kind_ == Kind::events && editorKind == EventEditor::none) {
        return nullptr;
    }
    auto* editor = new QLineEdit(parent);
    editor->setStyleSheet(
        palette::styleSheet("QLineEdit { background: @fieldBackground; color: @text;"
                            "  border: 1px solid @highlightOrange; }"));
    if (kind_ == Kind::macros) {
        editor->setObjectName(QStringLiteral("macroNameEditor"));
        // Typed names are capped at kMaxNameLength, and setEditorData trims existing names to the
        // same limit.
        editor->setMaxLength(kMaxNameLength);
    } else if (editorKind == EventEditor::delay) {
        editor->setObjectName(QString::fromLatin1(kDelayEditorName));
    } else {
        editor->setObjectName(QString::fromLatin1(kKeyEditorName));
        // The key field cannot be typed into and shows keyPrompt_. setModelData reads the chosen
        // key from its kKeyUsageProperty, not from its text.
        editor->setReadOnly(true);
        editor->setPlaceholderText(keyPrompt_);
    }
    return editor;
}

bool MacroListDelegate::eventFilter(QObject* watched, QEvent* event) {
    // The key editor takes every key: the page chooses the key, nothing else sees it.
    if (watched->objectName() == QLatin1String(kKeyEditorName) &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
         event->type() == QEvent::ShortcutOverride)) {
        // Returning true before the base filter also stops Tab, Enter and Escape from committing
        // or closing this editor through the delegate.
        event->accept();
        return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

void MacroListDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const {
    const int left = kind_ == Kind::macros ? kNameLeft : kEventTextLeft;
    editor->setGeometry(option.rect.adjusted(left - 4, 3, -4, -3));
}

void MacroListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    // The key editor is left empty so its placeholder prompt stays visible.
    if (line == nullptr || line->objectName() == QLatin1String(kKeyEditorName)) {
        return;
    }
    line->setText(kind_ == Kind::macros ? index.data().toString().left(kMaxNameLength)
                                        : index.data(kEditTextRole).toString());
    // All text is selected so typing replaces the old value.
    line->selectAll();
}

void MacroListDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                     const QModelIndex& index) const {
    const auto* line = qobject_cast<QLineEdit*>(editor);
    if (line == nullptr) {
        return;
    }
    // Emitted once the list has finished with the editor: the receiver may rebuild the list.
    const int row = index.row();
    auto* self = const_cast<MacroListDelegate*>(this);
    if (kind_ == Kind::events) {
        if (line->objectName() == QLatin1String(kKeyEditorName)) {
            const int usage = line->property(kKeyUsageProperty).toInt();
            // A usage of 0 or less means no key was chosen, and nothing is emitted.
            if (usage > 0) {
                // The row and usage are copied into the lambda. With self as the context object, a
                // delegate destroyed before the event loop runs the call emits nothing.
                QMetaObject::invokeMethod(
                    self, [self, row, usage] { emit self->keyChosen(row, usage); },
                    Qt::QueuedConnection);
            }
        } else {
            const QString text = line->text();
            QMetaObject::invokeMethod(
                self, [self, row, text] { emit self->delayEdited(row, text); }, Qt::QueuedConnection);
        }
        return;
    }
    // The name is trimmed again to kMaxNameLength before it is emitted.
    const QString text = line->text().left(kMaxNameLength);
    QMetaObject::invokeMethod(
        self, [self, row, text] { emit self->nameEdited(row, text); }, Qt::QueuedConnection);
}
