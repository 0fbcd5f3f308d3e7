/*
 * Draws the custom-key function picker as one widget holding a list of KeyFuncView cells placed
 * from the key table, with no child widgets. The widget does its own hit-testing, hover tracking,
 * press-and-release matching, keyboard cursor movement and focus ring painting. Every choice ends
 * in pressCell, which moves the cursor and posts a notification carrying the key code. keyCursor_,
 * hoverCell_ and pressedCell_ are indices that are always resolved through cell(), which returns
 * nullptr for any index outside the cells, so an out-of-range value simply means no cell.
 */
#include "View/KeyboardVIew/control/CustomKeyFuncView.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QVariantMap>

#include <cmath>
#include <limits>

#include "Helper/NotificationCenter.h"
#include "View/KeyboardVIew/KeyboardViewText.h"
#include "View/KeyboardVIew/control/CustomKeyFuncAccessible.h"
#include "View/KeyboardVIew/control/FocusRing.h"
#include "View/KeyboardVIew/control/NotificationNames.h"
#include "View/KeyboardVIew/control/Palette.h"

namespace {
const QColor kPickerBackground(38, 40, 46);
const QColor kPickerEdge(60, 63, 71);
constexpr qreal kCornerRadius = 8.0;
constexpr qreal kPanelMargin = 8.0;

// What the keys labelled only by an internal name are, by key code.
struct CellDescription {
    int keyCode;
    int textKey;
};
// cellToolTip looks entries up by key code. Only these keys get a tooltip and the extra phrase in
// their accessible name.
constexpr CellDescription kCellDescriptions[] = {
    {137, 781},  // "K14": International 3, the Yen key
    {50, 782},   // "k42": non-US # and ~
    {100, 783},  // "K45": non-US \ and |
    {135, 784},  // "K56": International 1, the Ro key
    {145, 785},  // "K150": Language 2, Eisu / Hanja
    {144, 786},  // "K151": Language 1, Kana / Han-Yeong
};

// Half-open on both axes, as a widget of that geometry receives the mouse: a point on the
// margin between two cells lies in neither.
bool containsPoint(const QRect& area, QPointF point) {
    // The test uses left + width rather than QRect::right(), which is one less. Example: a 26-wide
    // cell at left 10 contains x 35.9 but not x 36.
    return point.x() >= area.left() && point.x() < area.left() + area.width() &&
           point.y() >= area.top() && point.y() < area.top() + area.height();
}
}  // namespace

CustomKeyFuncView::CustomKeyFuncView(QWidget* parent, NotificationCenter* center)
    : QWidget(parent),
      center_(center != nullptr ? center : &NotificationCenter::defaultCenter()),
      customkey_array_(buildCustomKeyFuncList()) {
    setObjectName(QStringLiteral("CustomKeyFuncView"));
    setFixedSize(static_cast<int>(kCustomKeyFuncViewWidth), static_cast<int>(kCustomKeyFuncViewHeight));
    // Tracking delivers mouse moves with no button held, and those moves drive the hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The factory is installed before any accessible query can reach this picker.
    installCustomKeyFuncAccessible();
    cells_.reserve(customkey_array_.size());
    QRectF keys;
    for (const keyFunc& key : customkey_array_) {
        const QRectF area = keyRectInView(key.index);
        cells_.emplace_back(this, area.toRect(), QString::fromStdString(key.keyname),
                            QString::fromStdString(key.key_icon), key.key_code);
        // keys collects the bounding box of all cells. It starts as a null rectangle, which
        // united() ignores.
        keys = keys.united(area);
    }
    // The panel covers the keys only: the rows above them are left to whatever lies behind.
    panel_ = keys.adjusted(-kPanelMargin, -kPanelMargin, kPanelMargin, kPanelMargin)
                 .intersected(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    // The empty rows above the panel lie under the key picture: the focus ring keeps off them.
    setProperty(FocusRing::kAreaProperty, panel_.toAlignedRect());
}

QString CustomKeyFuncView::cellToolTip(int index) const {
    const KeyFuncView* key = cell(index);
    if (key == nullptr) {
        return {};
    }
    // This is a linear scan of the six described key codes. The first match wins, and any other
    // key has no tip.
    for (const CellDescription& description : kCellDescriptions) {
        if (description.keyCode == key->key_code()) {
            return uiText(description.textKey);
        }
    }
    return {};
}

QString CustomKeyFuncView::cellAccessibleText(int index) const {
    const KeyFuncView* key = cell(index);
    if (key == nullptr) {
        return {};
    }
    const QString tip = cellToolTip(index);
    // The result is the cell's text, followed by a comma and the description when the key has one.
    return tip.isEmpty() ? key->text() : key->text() + QStringLiteral(", ") + tip;
}

void CustomKeyFuncView::setKeyCursor(int index) {
    // An index outside the cells, or the current cursor, changes nothing and reports nothing.
    if (cell(index) == nullptr || index == keyCursor_) {
        return;
    }
    const int previous = keyCursor_;
    keyCursor_ = index;
    // Both the old and the new cell are repainted, each widened by the ring margin because the
    // ring is drawn outside the cell. cell() skips an old cursor that lay on no cell.
    for (int changed : {previous, index}) {
        if (const KeyFuncView* c = cell(changed)) {
            update(c->geometry().adjusted(-FocusRing::kMargin, -FocusRing::kMargin, FocusRing::kMargin,
                                          FocusRing::kMargin));
        }
    }
    // The focus event is sent only while the picker has focus, which matches focusChild.
    if (hasFocus()) {
        reportCustomKeyFuncFocus(*this, index);
    }
}

void CustomKeyFuncView::pressCell(int index) {
    const KeyFuncView* chosen = cell(index);
    if (chosen == nullptr) {
        return;
    }
    // The cursor moves before the post, so a mouse click also places the keyboard cursor.
    setKeyCursor(index);
    // The notification carries only the key code, not the cell index.
    center_->post(notify::kCustomKeyFuncAction,
                  QVariantMap{{QStringLiteral("key_code"), chosen->key_code()}});
}

// Returns -1 when from is no cell. When no cell lies in the asked direction it returns from, and
// setKeyCursor then does nothing. Any key other than an arrow returns from as soon as another cell
// exists.
int CustomKeyFuncView::cellToward(int from, int arrowKey) const {
    if (cell(from) == nullptr) {
        return -1;
    }
    const QRectF here = keyRectInView(from);
    int best = from;
    double bestDistance = std::numeric_limits<double>::max();
    double bestRowGap = std::numeric_limits<double>::max();
    for (int i = 0; i < cellCount(); ++i) {
        if (i == from) {
            continue;
        }
        const QRectF r = keyRectInView(i);
        switch (arrowKey) {
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // Cells of one row share their top edge (the tall keypad keys start in the upper row).
            if (r.top() != here.top()) {
                continue;
            }
            const double ahead = arrowKey == Qt::Key_Right ? r.left() - here.left()
                                                           : here.left() - r.left();
            if (ahead > 0 && ahead < bestDistance) {
                bestDistance = ahead;
                best = i;
            }
            break;
        }
        case Qt::Key_Up:
        case Qt::Key_Down: {
            // Up and Down pick the nearest row in that direction first, then the cell in it whose
            // centre is horizontally closest, with ties going to the earlier cell. Example: from
            // top 100, rows at tops 70 and 40 exist; Up takes the row at 70 whatever the
            // horizontal distance.
            const double rowGap = arrowKey == Qt::Key_Up ? here.top() - r.top() : r.top() - here.top();
            if (rowGap <= 0) {
                continue;
            }
            const double distance = std::abs(r.center().x() - here.center().x());
            if (rowGap < bestRowGap || (rowGap == bestRowGap && distance < bestDistance)) {
                bestRowGap = rowGap;
                bestDistance = distance;
                best = i;
            }
            break;
        }
        default: return from;
        }
    }
    return best;
}

void CustomKeyFuncView::keyPressEvent(QKeyEvent* event) {
    // Control and Alt combinations, and every key on an empty picker, are passed on so the parent
    // can handle them.
    if (cells_.empty() || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // While the cursor lies on no cell, the first arrow press only places it on cell 0.
        setKeyCursor(cell(keyCursor_) != nullptr ? cellToward(keyCursor_, event->key()) : 0);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With no cursor, Return, Enter or Space press cell 0.
        pressCell(cell(keyCursor_) != nullptr ? keyCursor_ : 0);
        event->accept();
        return;
    default: QWidget::keyPressEvent(event);
    }
}

void CustomKeyFuncView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // An unset cursor starts on the marked cell, or else on the first cell. A cursor left from an
    // earlier focus is kept. This bypasses setKeyCursor, so update() repaints the whole widget to
    // draw the ring.
    if (cell(keyCursor_) == nullptr && !cells_.empty()) {
        keyCursor_ = selectedIndex() >= 0 ? selectedIndex() : 0;
    }
    update();
    if (cell(keyCursor_) != nullptr) {
        reportCustomKeyFuncFocus(*this, keyCursor_);
    }
}

void CustomKeyFuncView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // The ring is drawn only while focused, so the whole widget is repainted to remove it.
    update();
}

bool CustomKeyFuncView::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return QWidget::event(event);
    }
    auto* help = static_cast<QHelpEvent*>(event);
    // A point in a gap gives index -1, and cellToolTip answers that with an empty text. The empty
    // branch then hides any tip already shown.
    const QString tip = cellToolTip(cellIndexAt(help->pos()));
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), tip, this);
    }
    return true;
}

QRectF CustomKeyFuncView::keyRectInView(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= customkey_array_.size()) {
        return {};
    }
    const KeyRect& r = customkey_array_[static_cast<std::size_t>(index)].rect;
    // The table measures y upward from the bottom edge, so it is flipped into widget coordinates.
    // Example: a key at y 10 with height 26 gets top kCustomKeyFuncViewHeight - 36.
    return QRectF(r.x, kCustomKeyFuncViewHeight - r.y - r.height, r.width, r.height);
}

KeyFuncView* CustomKeyFuncView::cell(int index) {
    return index >= 0 && static_cast<std::size_t>(index) < cells_.size()
               ? &cells_[static_cast<std::size_t>(index)]
               : nullptr;
}

const KeyFuncView* CustomKeyFuncView::cell(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < cells_.size()
               ? &cells_[static_cast<std::size_t>(index)]
               : nullptr;
}

int CustomKeyFuncView::cellIndexAt(QPointF point) const {
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        // The first cell in list order wins. Gaps and margins give -1.
        if (containsPoint(cells_[i].geometry(), point)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CustomKeyFuncView::clearSelection() {
    for (KeyFuncView& view : cells_) {
        view.setSelect(false);
    }
}

// Only the first cell with this key code is marked, and other marks are left in place;
// clearSelection removes them.
bool CustomKeyFuncView::selectKeyCode(std::int64_t keyCode) {
    for (KeyFuncView& view : cells_) {
        if (view.key_code() == keyCode) {
            view.setSelect(true);
            return true;
        }
    }
    return false;
}

// Returns the first marked cell in list order.
int CustomKeyFuncView::selectedIndex() const {
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (cells_[i].isSelect()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CustomKeyFuncView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kPickerEdge, 1.0));
    painter.setBrush(kPickerBackground);
    painter.drawRoundedRect(panel_, kCornerRadius, kCornerRadius);
    const QRect dirty = event->rect();
    for (const KeyFuncView& view : cells_) {
        // Only cells touching the repaint area are painted, so a cursor move redraws just the two
        // affected cells.
        if (view.geometry().intersects(dirty)) {
            view.paint(painter);
        }
    }
    // The cell cursor carries the focus ring's two lines, outside the cell.
    if (const KeyFuncView* cursor = cell(keyCursor_); cursor != nullptr && hasFocus()) {
        // Antialiasing is turned off so the axis-aligned ring lines land on whole pixels.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        // Strokes are centred on their path, so insetting by half a line keeps each one inside the
        // margin area. The outer line covers the first line width and the inner line, at 3 x half,
        // covers the next.
        constexpr qreal half = FocusRing::kLineWidth / 2.0;
        const QRectF area = QRectF(cursor->geometry())
                                .adjusted(-FocusRing::kMargin, -FocusRing::kMargin, FocusRing::kMargin,
                                          FocusRing::kMargin);
        painter.setPen(QPen(palette::focusRing(), FocusRing::kLineWidth));
        painter.drawRect(area.adjusted(half, half, -half, -half));
        painter.setPen(QPen(palette::focusRingInner(), FocusRing::kLineWidth));
        painter.drawRect(area.adjusted(3 * half, 3 * half, -3 * half, -3 * half));
    }
}

void CustomKeyFuncView::setHoverCell(int index) {
    // An unchanged index skips needless hover updates.
    if (index == hoverCell_) {
        return;
    }
    if (KeyFuncView* left = cell(hoverCell_)) {
        left->setHover(false);
    }
    hoverCell_ = index;
    if (KeyFuncView* entered = cell(hoverCell_)) {
        entered->setHover(true);
    }
}

void CustomKeyFuncView::mouseMoveEvent(QMouseEvent* event) {
    // While a button is held the hover stays put, as Qt holds back enter and leave events
    // during a press.
    if (event->buttons() == Qt::NoButton) {
        // A gap gives -1, which clears the hover.
        setHoverCell(cellIndexAt(event->position()));
    }
}

void CustomKeyFuncView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // The pointer has left the widget, so no cell can stay hovered.
    setHoverCell(-1);
}

void CustomKeyFuncView::mousePressEvent(QMouseEvent* event) {
    // Only a left press records a cell, and a press in a gap records -1.
    pressedCell_ = event->button() == Qt::LeftButton ? cellIndexAt(event->position()) : -1;
}

void CustomKeyFuncView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // The recorded cell is cleared before use, so a later release without a new press chooses
    // nothing. The cell chosen is the one under the press, not the release. Example: press on cell
    // 3, release over cell 5, and cell 3 is chosen.
    const int pressed = pressedCell_;
    pressedCell_ = -1;
    // Hover is re-synced here because moves made while the button was held left it unchanged.
    setHoverCell(cellIndexAt(event->position()));
    pressCell(pressed);
}
