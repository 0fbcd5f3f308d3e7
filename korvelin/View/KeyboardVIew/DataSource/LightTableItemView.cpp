/*
 * Paints the rows of a lighting list. LightTableItemDelegate builds a LightTableItemView for each
 * row from the table's rows() data (icon names) and its model (text). It then overrides the
 * selection and hover state with those Qt reports for the painted cell, and the view paints itself
 * using the caller's image lookup. install attaches the delegate and gives the table a borderless,
 * transparent, fixed-height look. Editing is disabled, because createEditor returns null.
 */
#include "View/KeyboardVIew/DataSource/LightTableItemView.h"

#include <QHeaderView>
#include <QPainter>

#include <utility>

#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/control/Palette.h"

namespace {
constexpr int kIconLeft = 12;
constexpr int kIconSize = 14;
constexpr int kTextGap = 10;
constexpr int kRightMargin = 6;
}  // namespace

LightTableItemView::LightTableItemView(QString icon_n, QString icon_h, QString text)
    : normal_icon(std::move(icon_n)), hover_icon(std::move(icon_h)), text(std::move(text)) {}

void LightTableItemView::paint(QPainter& painter, const QRect& area, const ImageLookup& images,
                               const QColor& textColor) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The selection fill is drawn first, so the icon and the text sit on top of it.
    if (isSelect) {
        painter.fillRect(area, palette::selectionOrange());
    }
    // A 14-px icon square, 12 px from the left and centred vertically with a 1-px downward nudge.
    const QRect icon(area.left() + kIconLeft, area.center().y() - kIconSize / 2 + 1, kIconSize,
                     kIconSize);
    // An empty lookup, or an image it cannot find, leaves the icon space blank. The text still
    // starts at the same place.
    if (images) {
        const QPixmap pixmap = images(currentIcon());
        if (!pixmap.isNull()) {
            painter.drawPixmap(icon, pixmap);
        }
    }
    painter.setPen(textColor);
    // The text starts 36 px (12 + 14 + 10) from the left and ends 6 px short of the right edge,
    // elided when longer.
    const QRect textArea = area.adjusted(kIconLeft + kIconSize + kTextGap, 0, -kRightMargin, 0);
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, textArea.width()));
    painter.restore();
}

LightTableItemDelegate::LightTableItemDelegate(PageListTable& table, ImageLookup images,
                                               QColor textColor)
    : QStyledItemDelegate(&table), table_(table), images_(std::move(images)), textColor_(textColor) {}

LightTableItemDelegate* LightTableItemDelegate::install(PageListTable& table, ImageLookup images,
                                                        QColor textColor) {
    // The table is the delegate's parent, so the table_ reference stays valid for the delegate's
    // whole life.
    auto* delegate = new LightTableItemDelegate(table, std::move(images), textColor);
    table.setItemDelegate(delegate);
    table.setMouseTracking(true);
    table.viewport()->setAttribute(Qt::WA_Hover);
    table.setFocusPolicy(Qt::StrongFocus);  // Tab reaches it; the arrows choose rows
    table.setTabKeyNavigation(false);       // Tab leaves the list; it never changes the row
    table.setFrameShape(QFrame::NoFrame);
    table.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table.setStyleSheet(QStringLiteral("QTableWidget { background: transparent; border: none; }"));
    table.viewport()->setAutoFillBackground(false);
    table.verticalHeader()->setDefaultSectionSize(kRowHeight);
    // Fixed sections keep every row at kRowHeight; the user cannot resize them.
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    return delegate;
}

LightTableItemView LightTableItemDelegate::itemView(int row) const {
    // The icon data and the model rows are bounds-checked separately. A row missing from rows()
    // still gets its text, but shows the circle icons.
    const QList<QVariantMap>& rows = table_.rows();
    QString normal = kDefaultNormalIcon;
    QString hover = kDefaultHoverIcon;
    QString text;
    if (row >= 0 && row < rows.size()) {
        // A row map without "icon_n" or "icon_h" falls back to the circle icon names.
        normal = rows[row].value(QStringLiteral("icon_n"), kDefaultNormalIcon).toString();
        hover = rows[row].value(QStringLiteral("icon_h"), kDefaultHoverIcon).toString();
    }
    if (row >= 0 && row < table_.rowCount()) {
        text = table_.model()->index(row, 0).data().toString();
    }
    LightTableItemView view(normal, hover, text);
    // itemView on its own takes the selection from the table's selectedRow; paint replaces it with
    // Qt's state.
    view.setSelect(row == table_.selectedRow());
    return view;
}

void LightTableItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    LightTableItemView view = itemView(index.row());
    // The list's own selection model is the one drawn while a click is being handled.
    view.setSelect(option.state & QStyle::State_Selected);
    // Hover switches an unselected row to its hover icon through currentIcon.
    view.setHover(option.state & QStyle::State_MouseOver);
    view.paint(*painter, option.rect, images_, textColor_);
}

QSize LightTableItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
}

QWidget* LightTableItemDelegate::createEditor(QWidget*, const QStyleOptionViewItem&,
                                              const QModelIndex&) const {
    // A null editor means Qt never opens an editor, whatever the edit triggers are.
    return nullptr;
}
