#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "View/KeyboardVIew/CustomMenu/MenuItem.h"

class NotificationCenter;

// The key menu: a small floating window (grey at 80 % opacity) with the rows "Default
// Function", "Disable Keys" and "Custom Function" (menu ids 101, 102, 103).
class KeyMenuWindowController : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMenuIdDefaultKey = 101;
    static constexpr int kMenuIdDisableKey = 102;
    static constexpr int kMenuIdCustomKey = 103;

    static constexpr int kRowWidth = 150;
    static constexpr int kRowHeight = 30;

    explicit KeyMenuWindowController(QWidget* parent = nullptr, NotificationCenter* center = nullptr);

    // Sets the rows' texts in the interface language, places the window's top-left corner at
    // `topLeft` (screen coordinates) and brings it to the front.
    void showAt(QPoint topLeft);
    // The same, for a menu opened from the keyboard: the window is activated with the focus on
    // its first row; Up and Down move between the rows, Enter or Space chooses one, Escape
    // closes the menu. When the menu is hidden the focus goes back to `returnFocus`.
    void showAt(QPoint topLeft, QWidget* returnFocus);

    MenuItem* menuitem_defaultkey() const { return defaultKey_; }
    MenuItem* menuitem_diablekey() const { return disableKey_; }
    MenuItem* menuitem_customkey() const { return customKey_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<MenuItem> defaultKey_;
    QPointer<MenuItem> disableKey_;
    QPointer<MenuItem> customKey_;
    QPointer<QWidget> returnFocus_;
};
