/*
 * Builds the custom-function window around a CustomKeyViewController, which fills it and fixes its
 * size. open() creates, centres, focuses and shows it in one call. Centring uses the parent's
 * top-level window or, without a parent, the primary screen's available area. A close first hands
 * the content its customKeyWindowClose(), and a left-button drag on the background moves the
 * window.
 */
#include "View/MainView/CustomKeyWindowController.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <utility>

#include "Language/LanguageText.h"
#include "View/KeyboardVIew/CustomKeyViewController.h"

namespace {
// Title of the window: the key menu's "Custom Function".
constexpr int kTitleTextKey = 103;
}  // namespace

CustomKeyWindowController::CustomKeyWindowController(CustomKeyTarget target, Keylogger* keylogger,
                                                     NotificationCenter* center, QWidget* parent)
    : QWidget(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("CustomKeyWindowController"));
    // The window is deleted when it closes, so a pointer returned by open() is good only until
    // then.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QString::fromStdString(languageText(kTitleTextKey)));
    content_ = new CustomKeyViewController(std::move(target), keylogger, center, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    // The window takes the content's size as it is now; resizing the content later does not resize
    // the window.
    setFixedSize(content_->size());
}

CustomKeyWindowController* CustomKeyWindowController::open(QWidget* parent, CustomKeyTarget target,
                                                           Keylogger* keylogger,
                                                           NotificationCenter* center) {
    auto* window = new CustomKeyWindowController(std::move(target), keylogger, center, parent);
    // Centred before show(), using the width and height fixed in the constructor.
    window->centre();
    // Keys start on the type list, unless the combination field took them already (a key
    // whose combination is shown).
    if (CustomKeyViewController* content = window->contentViewController();
        content != nullptr && window->focusWidget() == nullptr) {
        content->keyfunctype_combox->setFocus(Qt::ActiveWindowFocusReason);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void CustomKeyWindowController::centre() {
    QRect area;
    if (parentWidget() != nullptr) {
        const QWidget* top = parentWidget()->window();
        area = QRect(top->mapToGlobal(QPoint(0, 0)), top->size());
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    // Neither a parent nor a primary screen leaves the position alone. Example: an area of (0,0)
    // 1920x1080 has centre (959,539), so a 400x300 window moves to (759,389).
    if (area.isValid()) {
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void CustomKeyWindowController::closeEvent(QCloseEvent* event) {
    if (content_ != nullptr) {
        content_->customKeyWindowClose();
    }
    QWidget::closeEvent(event);
}

void CustomKeyWindowController::mousePressEvent(QMouseEvent* event) {
    // Every press records the offset, but only a left press sets dragging_; the flag is cleared
    // only by a press of another button, and a move also needs the left button held.
    dragging_ = event->button() == Qt::LeftButton;
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CustomKeyWindowController::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - dragOffset_);
    }
}
