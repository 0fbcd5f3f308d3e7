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
// Escape on the panel cancels: the panel closes and the opener gets back the colour the panel
// was opened with (through its cancel callback, or else through its colour callback when the
// colour changed since). Closing the panel in any other way keeps the colour picked last.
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
    // `cancelled`, when given, receives `initial` when the user cancels with Escape.
    void open(const QColor& initial, Callback callback, Callback cancelled = {});
    // Hides the panel; nobody receives colours until the next open.
    void close();
    bool isOpen() const;
    // What Escape does: closes the panel and gives the opener its initial colour back.
    void cancel();

    // The dialog itself (tests pick colours on it).
    QColorDialog* dialog() const { return dialog_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ColorPanel(QWidget& window);
    void deliver(const QColor& colour);

    QPointer<QColorDialog> dialog_;
    Callback callback_;
    Callback cancelled_;
    QColor initial_;
};
