#include "View/KeyboardVIew/control/ColorPanel.h"

#include <QColorDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include <utility>

#include "View/KeyboardVIew/control/Palette.h"

namespace {

const QString kPanelObjectName = QStringLiteral("sharedColorPanel");

QString panelStyle() {
    const QString surface = palette::controlSurface().name();
    const QString text = palette::text().name();
    const QString frame = palette::frame().name();
    const QString orange = palette::highlightOrange().name();
    return QStringLiteral(
               "QColorDialog { background: %1; }"
               "QColorDialog QWidget { color: %2; }"
               "QLabel { background: transparent; }"
               "QLineEdit, QSpinBox { background: %3; color: %2; border: 1px solid %4;"
               " border-radius: 3px; padding: 1px 3px; selection-background-color: %5; }"
               "QPushButton { background: %3; color: %2; border: 1px solid %4; border-radius: 3px;"
               " padding: 3px 10px; }"
               "QPushButton:hover { border-color: %5; }"
               "QPushButton:pressed { background: %5; }")
        .arg(palette::pageBackground().name(), text, surface, frame, orange);
}

ColorPanel* existingPanel(QWidget& window) {
    return window.findChild<ColorPanel*>(kPanelObjectName, Qt::FindDirectChildrenOnly);
}

}  // namespace

ColorPanel::ColorPanel(QWidget& window) : QObject(&window) {
    setObjectName(kPanelObjectName);
    dialog_ = new QColorDialog(&window);
    dialog_->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    dialog_->setModal(false);
    dialog_->setWindowModality(Qt::NonModal);
    dialog_->setWindowFlag(Qt::Tool, true);
    dialog_->setStyleSheet(panelStyle());
    connect(dialog_, &QColorDialog::currentColorChanged, this, &ColorPanel::deliver);
    // Escape reaches the dialog from any of its controls that leaves it unused; hiding ends
    // the session however the dialog was closed.
    dialog_->installEventFilter(this);
}

ColorPanel::~ColorPanel() { endSession(); }

bool ColorPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dialog_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        cancel();
        return true;
    }
    // A hide by the window system (the window minimised) is not a close.
    if (watched == dialog_ && event->type() == QEvent::Hide && !event->spontaneous()) {
        endSession();
    }
    return QObject::eventFilter(watched, event);
}

ColorPanel& ColorPanel::shared(QWidget& widget) {
    QWidget& window = *widget.window();
    if (ColorPanel* existing = existingPanel(window)) {
        return *existing;
    }
    return *new ColorPanel(window);
}

void ColorPanel::closeShared(QWidget* widget) {
    if (widget == nullptr) {
        return;
    }
    if (ColorPanel* panel = existingPanel(*widget->window())) {
        panel->close();
    }
}

void ColorPanel::open(const QColor& initial, Callback callback, Callback cancelled, EndCallback ended) {
    endSession();
    dialog_->setCurrentColor(initial);
    initial_ = dialog_->currentColor();
    callback_ = std::move(callback);
    cancelled_ = std::move(cancelled);
    ended_ = std::move(ended);
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void ColorPanel::close() {
    if (dialog_ != nullptr) {
        dialog_->hide();
    }
    endSession();
}

void ColorPanel::endSession() {
    callback_ = nullptr;
    cancelled_ = nullptr;
    // The callback may open the panel again: it starts a new session.
    if (const EndCallback ended = std::exchange(ended_, nullptr)) {
        ended();
    }
}

void ColorPanel::cancel() {
    if (!isOpen()) {
        return;
    }
    const Callback cancelled = std::exchange(cancelled_, nullptr);
    // The session ends after the opener got its colour back.
    const EndCallback ended = std::exchange(ended_, nullptr);
    if (cancelled) {
        // The dialog shows the initial colour again without calling the colour callback.
        callback_ = nullptr;
        dialog_->setCurrentColor(initial_);
        close();
        cancelled(initial_);
    } else {
        // Goes through the colour callback when the colour changed since the panel opened.
        dialog_->setCurrentColor(initial_);
        close();
    }
    if (ended) {
        ended();
    }
}

bool ColorPanel::isOpen() const { return dialog_ != nullptr && dialog_->isVisible(); }

void ColorPanel::deliver(const QColor& colour) {
    if (callback_) {
        // The callback may open or close the panel: call a copy.
        const Callback receiver = callback_;
        receiver(colour);
    }
}
