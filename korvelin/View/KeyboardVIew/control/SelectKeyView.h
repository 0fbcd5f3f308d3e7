#pragma once

#include <QWidget>

// The layer of one key over the keyboard image: a thin orange outline while the mouse is over
// the key (keyHover) and a dashed orange rectangle (dash 3, gap 1) while the key is checked
// (keyCheck).
class SelectKeyView : public QWidget {
    Q_OBJECT

public:
    explicit SelectKeyView(QWidget* parent = nullptr);

    bool keyCheck() const { return keyCheck_; }
    bool keyHover() const { return keyHover_; }
    void setKeyCheck(bool on);
    void setKeyHover(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool keyCheck_ = false;
    bool keyHover_ = false;
};
