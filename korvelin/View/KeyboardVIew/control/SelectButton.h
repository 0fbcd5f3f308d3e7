#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class NotificationCenter;

// A drawn button with a tag: releasing the mouse on it, or Enter or Space while it has the focus,
// posts its notification with the tag. The subclasses draw it.
class TaggedButton : public QWidget {
    Q_OBJECT

public:
    int tag() const { return tag_; }
    QString title() const { return title_; }
    void setTitle(const QString& title);

protected:
    // `center` nullptr: the default centre.
    TaggedButton(int tag, QString notification, QWidget* parent, NotificationCenter* center);

    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    NotificationCenter* center_;
    QString notification_;
    int tag_;
    QString title_;
};

// A plain button that paints its background in its current colour and its title in white; it
// posts "selectButtonAction".
class SelectButton : public TaggedButton {
    Q_OBJECT

public:
    explicit SelectButton(int tag, QWidget* parent = nullptr, NotificationCenter* center = nullptr);

    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor backgroundColor_;
};

// A plain button that paints its title in its current colour; it posts "textButtonAction".
class TextButton : public TaggedButton {
    Q_OBJECT

public:
    explicit TextButton(int tag, QWidget* parent = nullptr, NotificationCenter* center = nullptr);

    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor textColor_;
};
