#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <vector>

#include "View/KeyboardVIew/Layout/LayoutCustomKeyMap.h"
#include "View/KeyboardVIew/control/KeyFuncView.h"

class NotificationCenter;

// The function picker: a full-size keyboard (770 x 338 points) of KeyFuncView cells from which
// the key that a keyboard key is to send is picked. At most one cell is marked selected.
class CustomKeyFuncView : public QWidget {
    Q_OBJECT

public:
    explicit CustomKeyFuncView(QWidget* parent = nullptr, NotificationCenter* center = nullptr);

    const std::vector<keyFunc>& customkey_array() const { return customkey_array_; }
    // The cell of list position `index`; nullptr outside the list.
    KeyFuncView* cell(int index) const;

    // Clears every cell's selection mark.
    void clearSelection();
    // Marks the first cell whose key code is `keyCode`; false when no cell has it.
    bool selectKeyCode(int keyCode);
    // List position of the selected cell, -1 for none.
    int selectedIndex() const;

    // A key's area in widget coordinates (top-left origin).
    QRectF keyRectInView(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<keyFunc> customkey_array_;
    QList<QPointer<KeyFuncView>> cells_;
};
