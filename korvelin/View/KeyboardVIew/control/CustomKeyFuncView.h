#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <vector>

#include "Catalogue/LayoutCustomKeyMap.h"
#include "View/KeyboardVIew/control/KeyFuncView.h"

class NotificationCenter;

// The function picker: a full-size keyboard (770 x 338 points) of KeyFuncView cells from which
// the key that a keyboard key is to send is picked; one widget paints every cell. The cell
// under the mouse shows its hover border; while a button is held the hovered cell stays as it
// was at the press. Releasing the left button after a left press on a cell (wherever the
// release lands) posts "customKeyFuncAction" with {"key_code": that cell's key code}. At most
// one cell is marked selected.
//
// Keys: Tab reaches the picker; the arrows move a cell cursor (Left and Right along the row, Up
// and Down to the nearest cell of the row above or below), drawn with the focus ring while the
// picker has the focus; Enter and Space choose the cell under it as a click does. Screen
// readers see a list whose items are the cells (CustomKeyFuncAccessible).
class CustomKeyFuncView : public QWidget {
    Q_OBJECT

public:
    // `center`: where notifications go (nullptr: the default centre).
    explicit CustomKeyFuncView(QWidget* parent = nullptr, NotificationCenter* center = nullptr);

    const std::vector<keyFunc>& customkey_array() const { return customkey_array_; }
    // The cell of list position `index`; nullptr outside the list.
    KeyFuncView* cell(int index);
    const KeyFuncView* cell(int index) const;

    // Clears every cell's selection mark.
    void clearSelection();
    // Marks the first cell whose key code is `keyCode`; false when no cell has it.
    bool selectKeyCode(std::int64_t keyCode);
    // List position of the selected cell, -1 for none.
    int selectedIndex() const;

    // A key's area in widget coordinates (top-left origin).
    QRectF keyRectInView(int index) const;
    // List position of the cell under `point` (widget coordinates); -1 for none.
    int cellIndexAt(QPointF point) const;
    // What the cell at list position `index` is, in the current language, for the keys whose
    // label is only an internal name (K14, k42, K45, K56, K150, K151); empty for any other.
    // Shown as the cell's tool-tip.
    QString cellToolTip(int index) const;
    // How a screen reader names the cell: its label, and what it is when cellToolTip says so.
    QString cellAccessibleText(int index) const;
    int cellCount() const { return static_cast<int>(cells_.size()); }

    // The cell the arrows move from (-1 before the picker first had the focus).
    int keyCursor() const { return keyCursor_; }
    void setKeyCursor(int index);
    // Chooses the cell as a click on it does (posts "customKeyFuncAction"); moves the cursor
    // there.
    void pressCell(int index);
    // The cell an arrow key leads to from `from` (`from` itself when none lies that way).
    int cellToward(int from, int arrowKey) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void setHoverCell(int index);

    NotificationCenter* center_;
    std::vector<keyFunc> customkey_array_;
    std::vector<KeyFuncView> cells_;
    QRectF panel_;  // the drawn panel: the keys' bounds and a margin
    int hoverCell_ = -1;
    int pressedCell_ = -1;
    int keyCursor_ = -1;
};
