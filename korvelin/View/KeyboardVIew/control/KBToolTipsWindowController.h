#pragma once

#include <QLabel>
#include <QPoint>
#include <QPointer>
#include <QWidget>

// The key tool-tip: a small dark window (0.1 grey at 80 % opacity) with the key's name in
// light blue on its first line and its assignment text in white on its second.
class KBToolTipsWindowController : public QWidget {
    Q_OBJECT

public:
    explicit KBToolTipsWindowController(QWidget* parent = nullptr);

    // Sets both lines, places the top-left corner at `topLeft` (screen coordinates) and brings
    // the window to the front.
    void showTip(const QString& keyDesc, const QString& keyMacro, QPoint topLeft);

    QLabel* label_keydesc() const { return keyDesc_; }
    QLabel* label_keymacro() const { return keyMacro_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QLabel> keyDesc_;
    QPointer<QLabel> keyMacro_;
};
