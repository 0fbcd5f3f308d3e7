#pragma once

#include <QWidget>

// One key of a key picture, drawn under the keyboard image (whose key areas are transparent):
// orange while hovered, selected or carrying an assignment, white otherwise. The picture
// decides hover and selection; the view only paints its state.
class KeyView : public QWidget {
    Q_OBJECT

public:
    explicit KeyView(QWidget* parent = nullptr);

    bool isHover() const { return isHover_; }
    bool isSelect() const { return isSelect_; }
    bool isMacro() const { return isMacro_; }
    void setHover(bool on);
    void setSelect(bool on);
    void setMacro(bool on);

    // The colour the view paints now.
    QColor backgroundColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setFlag(bool& flag, bool on);

    bool isHover_ = false;
    bool isSelect_ = false;
    bool isMacro_ = false;
};
