#pragma once

#include <QPointer>
#include <QLabel>
#include <QWidget>

class NotificationCenter;

// One key of the function picker: its label centred in white (or its icon, 20 x 20), on an
// orange background while selected and grey otherwise, with a 3-point border that turns
// orange-brown while the mouse is over it. Releasing the mouse after a press on it posts
// "customKeyFuncAction" with {"key_code": its key code}.
class KeyFuncView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBorderWidth = 3;
    static constexpr int kTextHeight = 16;
    static constexpr int kIconSize = 20;

    // `icon`: image name, empty for a text cell. `center`: nullptr for the default centre.
    KeyFuncView(const QString& label, const QString& icon, int keyCode, QWidget* parent = nullptr,
                NotificationCenter* center = nullptr);

    int key_code() const { return keyCode_; }
    QString text() const;
    bool isHover() const { return isHover_; }
    bool isSelect() const { return isSelect_; }
    void setSelect(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    NotificationCenter* center_;
    QPointer<QLabel> iconView_;
    QPointer<QLabel> textView_;
    int keyCode_;
    bool isHover_ = false;
    bool isSelect_ = false;
    bool pressed_ = false;
};
