#pragma once

#include <QColor>
#include <QColorDialog>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// The shared colour panel of a window: one non-modal colour dialog, styled like the window,
// used by both lighting pages. A page opens it with its own callback, which then receives
// every colour the user picks until the panel is closed or opened again by someone else.
// Main thread only.
class ColorPanel : public QObject {
    Q_OBJECT

public:
    using Callback = std::function<void(const QColor&)>;

    // The panel of `widget`'s top-level window, created on first use and owned by it.
    static ColorPanel& shared(QWidget& widget);
    // Closes the panel of `widget`'s top-level window if one was ever created; a null widget
    // does nothing.
    static void closeShared(QWidget* widget);

    // Shows the panel with `initial` as its colour (without calling anyone), makes `callback`
    // the receiver of the colours picked from now on, and brings the panel to the front.
    void open(const QColor& initial, Callback callback);
    // Hides the panel; nobody receives colours until the next open.
    void close();
    bool isOpen() const;

    // The dialog itself (tests pick colours on it).
    QColorDialog* dialog() const { return dialog_; }

private:
    explicit ColorPanel(QWidget& window);
    void deliver(const QColor& colour);

    QPointer<QColorDialog> dialog_;
    Callback callback_;
};
