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
// An opening is a session: it ends when the panel closes by whatever way (close, cancel, the
// dialog closed or hidden, another opening, the panel destroyed), and its end callback is then
// called exactly once, after the last colour of the session was delivered.
// Main thread only.
class ColorPanel : public QObject {
    Q_OBJECT

public:
    using Callback = std::function<void(const QColor&)>;
    using EndCallback = std::function<void()>;

    // The panel of `widget`'s top-level window, created on first use and owned by it.
    static ColorPanel& shared(QWidget& widget);
    // Closes the panel of `widget`'s top-level window if one was ever created; a null widget
    // does nothing.
    static void closeShared(QWidget* widget);

    // Shows the panel with `initial` as its colour (without calling anyone), makes `callback`
    // the receiver of the colours picked from now on, and brings the panel to the front.
    // `cancelled`, when given, receives `initial` when the user cancels with Escape. A session
    // still open ends first; `ended`, when given, is called when this one ends.
    void open(const QColor& initial, Callback callback, Callback cancelled = {}, EndCallback ended = {});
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
    ~ColorPanel() override;
    void deliver(const QColor& colour);
    // Nobody receives colours any more; the session's end callback is called if it was not.
    void endSession();

    QPointer<QColorDialog> dialog_;
    Callback callback_;
    Callback cancelled_;
    EndCallback ended_;
    QColor initial_;
};
