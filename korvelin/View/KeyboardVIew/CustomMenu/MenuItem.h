#pragma once

#include <QWidget>

class NotificationCenter;

// One row of a floating menu: its text centred in light grey, filled orange while the mouse is
// over it. Releasing the mouse on it posts "MenuItemMouseUpAction" with {"menuid": its id}.
class MenuItem : public QWidget {
    Q_OBJECT

public:
    MenuItem(int menuId, QWidget* parent = nullptr, NotificationCenter* center = nullptr);

    int menuId() const { return menuId_; }
    QString text() const { return text_; }
    void setText(const QString& text);
    bool isHover() const { return isHover_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Enter or Space chooses the row, as a click does.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void choose();
    NotificationCenter* center_;
    int menuId_;
    QString text_;
    bool isHover_ = false;
};
