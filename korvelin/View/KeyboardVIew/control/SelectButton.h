#pragma once

#include <QColor>
#include <QWidget>

class NotificationCenter;

// A plain button that paints its background in its current colour and its title in white;
// releasing the mouse on it posts "selectButtonAction" with its tag.
class SelectButton : public QWidget {
    Q_OBJECT

public:
    explicit SelectButton(int tag, QWidget* parent = nullptr, NotificationCenter* center = nullptr);

    int tag() const { return tag_; }
    QString title() const { return title_; }
    void setTitle(const QString& title);
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;  // Enter or Space: as a click

private:
    NotificationCenter* center_;
    int tag_;
    QString title_;
    QColor backgroundColor_;
};

// A plain button that paints its title in its current colour; releasing the mouse on it posts
// "textButtonAction" with its tag.
class TextButton : public QWidget {
    Q_OBJECT

public:
    explicit TextButton(int tag, QWidget* parent = nullptr, NotificationCenter* center = nullptr);

    int tag() const { return tag_; }
    QString title() const { return title_; }
    void setTitle(const QString& title);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;  // Enter or Space: as a click

private:
    NotificationCenter* center_;
    int tag_;
    QString title_;
    QColor textColor_;
};
