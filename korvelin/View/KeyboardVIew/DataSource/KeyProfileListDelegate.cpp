/*
 * Draws and edits the rows of a profile list. install attaches the delegate and sets up hover
 * tracking, focus behaviour and row height on the list. paint draws a selection fill with an
 * orange bar, a circle icon and the elided name. The editor is a styled QLineEdit placed over the
 * text. setModelData never writes the model: it queues a notification carrying the row and the
 * typed text, so the shown name changes only if a handler updates the list.
 */
#include "View/KeyboardVIew/DataSource/KeyProfileListDelegate.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QTableView>
#include <QVariantMap>

#include "Helper/NotificationCenter.h"
#include "View/KeyboardVIew/control/NotificationNames.h"
#include "View/KeyboardVIew/control/Palette.h"

namespace {
constexpr int kIconLeft = 12;
constexpr int kIconSize = 10;
constexpr int kTextLeft = kIconLeft + kIconSize + 10;
constexpr qreal kIconPen = 1.5;
const QColor kRowText(220, 222, 228);
const QColor kRowSelected(52, 55, 62);
const QColor kIconIdle(150, 154, 162);
}  // namespace

KeyProfileListDelegate::KeyProfileListDelegate(NotificationCenter* center, QObject* parent)
    : QStyledItemDelegate(parent),
      center_(center != nullptr ? center : &NotificationCenter::defaultCenter()) {}

KeyProfileListDelegate* KeyProfileListDelegate::install(QAbstractItemView* list,
                                                        NotificationCenter* center) {
    // The list becomes the delegate's parent and owns it, so the delegate is deleted together with
    // the list.
    auto* delegate = new KeyProfileListDelegate(center, list);
    list->setItemDelegate(delegate);
    // Mouse tracking plus WA_Hover make Qt set State_MouseOver, which paint uses to fill the icon
    // of the row under the pointer.
    list->setMouseTracking(true);
    list->viewport()->setAttribute(Qt::WA_Hover);
    list->setFocusPolicy(Qt::StrongFocus);  // Tab reaches it; the arrows choose rows
    list->setTabKeyNavigation(false);       // Tab leaves the list; it never changes the row
    // Only table views get the fixed row height here. Other views rely on sizeHint for it.
    if (auto* table = qobject_cast<QTableView*>(list)) {
        table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    }
    return delegate;
}

void KeyProfileListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (selected) {
        painter->fillRect(option.rect, kRowSelected);
        // A 3-px orange bar along the left edge marks the selected row on top of the darker fill.
        painter->fillRect(QRect(option.rect.left(), option.rect.top(), 3, option.rect.height()),
                          palette::highlightOrange());
    }
    // The icon is centred vertically. For a 34-px row with top 0, center().y() is 16, so the 10-px
    // circle spans 11.5 to 21.5.
    const QRectF icon(option.rect.left() + kIconLeft, option.rect.center().y() - kIconSize / 2.0 + 0.5,
                      kIconSize, kIconSize);
    painter->setPen(QPen(selected || hovered ? palette::highlightOrange() : kIconIdle, kIconPen));
    painter->setBrush(selected || hovered ? QBrush(palette::highlightOrange()) : Qt::NoBrush);
    painter->drawEllipse(icon);
    painter->setPen(kRowText);
    const QRect text = option.rect.adjusted(kTextLeft, 0, -6, 0);
    painter->drawText(
        text, Qt::AlignVCenter | Qt::AlignLeft,
        option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    painter->restore();
}

QSize KeyProfileListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    // The base width is kept, but every row is exactly kRowHeight tall regardless of font.
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
}

QWidget* KeyProfileListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                              const QModelIndex&) const {
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("profileNameEditor"));
    editor->setStyleSheet(
        palette::styleSheet("QLineEdit { background: @fieldBackground; color: white;"
                            "  border: 1px solid @highlightOrange; }"));
    return editor;
}

void KeyProfileListDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                  const QModelIndex&) const {
    // The editor starts 4 px left of the name text and is inset 4 px on the other sides, so it
    // covers the name but not the icon.
    editor->setGeometry(option.rect.adjusted(kTextLeft - 4, 4, -4, -4));
}

void KeyProfileListDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                          const QModelIndex& index) const {
    const auto* line = qobject_cast<QLineEdit*>(editor);
    // Any editor other than a QLineEdit produces no notification.
    if (line == nullptr) {
        return;
    }
    // Posted once the list has finished with the editor: a handler may rebuild the list.
    const QVariantMap object{{QStringLiteral("index"), index.row()},
                             {QStringLiteral("text"), line->text()}};
    // The center pointer and the map are copied into the lambda. Because the delegate is the
    // call's context object, nothing is posted if the delegate is destroyed before the event loop
    // runs the call.
    NotificationCenter* center = center_;
    QMetaObject::invokeMethod(
        const_cast<KeyProfileListDelegate*>(this),
        [center, object] { center->post(notify::kKeyTableItemViewEdit, object); }, Qt::QueuedConnection);
}
