#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>

class PageListTable;
class QPainter;

// Looks up a named image (an icon of a list row).
using ImageLookup = std::function<QPixmap(const QString& name)>;

// One row of a lighting list (the effect list, and the scheme list of the user lighting page):
// an icon at the left and the text beside it, left aligned. A selected row has the orange
// background and shows its hover icon; an unselected row has no background and shows its
// normal icon, or its hover icon while the mouse is over it.
class LightTableItemView {
public:
    LightTableItemView(QString icon_n, QString icon_h, QString text);

    void setSelect(bool bCheck) { isSelect = bCheck; }
    void setHover(bool hovered) { isHover = hovered; }
    // Name of the icon the row shows now.
    const QString& currentIcon() const { return isSelect || isHover ? hover_icon : normal_icon; }

    // Paints the row into `area`.
    void paint(QPainter& painter, const QRect& area, const ImageLookup& images,
               const QColor& textColor) const;

    QString normal_icon;
    QString hover_icon;
    QString text;
    bool isSelect = false;
    bool isHover = false;
    bool initFinish = true;
};

// Draws the rows of a PageListTable as LightTableItemViews. A row's icons are its "icon_n"
// and "icon_h" values, or the circle icons when it has none; its text is the list's display
// text. The delegate never edits.
class LightTableItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 26;
    static inline const QString kDefaultNormalIcon = QStringLiteral("icon_circle_n");
    static inline const QString kDefaultHoverIcon = QStringLiteral("icon_circle_h");

    LightTableItemDelegate(PageListTable& table, ImageLookup images, QColor textColor);

    // Installs a delegate on the list (white text) and dresses the list to match: no frame,
    // clear background, hover tracking, rows of kRowHeight.
    static LightTableItemDelegate* install(PageListTable& table, ImageLookup images,
                                           QColor textColor = Qt::white);

    // The row view of row `row` as the list shows it now (selection from the list).
    LightTableItemView itemView(int row) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

private:
    PageListTable& table_;
    ImageLookup images_;
    QColor textColor_;
};
