/*
 * The main window holds the KeyboardViewController, sized to it. It centres itself on the primary
 * screen the first time it is shown and then emits windowShown(). Closing posts the will-close
 * notice before the close is handled, and quits the application only if the close was accepted. A
 * left-button press on the background starts a drag that moves the window until release.
 */
#include "View/MainView/MainWindowController.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "Helper/HIDDeviceSource.h"
#include "Helper/NotificationCenter.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/control/NotificationNames.h"

MainWindowController::MainWindowController(std::unique_ptr<HIDDeviceSource> source,
                                           NotificationCenter* center)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      center_(center != nullptr ? center : &NotificationCenter::defaultCenter()) {
    setObjectName(QStringLiteral("MainWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content_ = new KeyboardViewController(std::move(source), center, this);
    layout->addWidget(content_);
    setFixedSize(content_->size());
}

MainWindowController::~MainWindowController() = default;

void MainWindowController::centreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    // Centres the frame, title bar included, not just the client area.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void MainWindowController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show centres and signals; a window shown again after being hidden keeps its
    // place.
    if (!centred_) {
        centred_ = true;
        centreOnScreen();
        emit windowShown();
    }
}

void MainWindowController::closeEvent(QCloseEvent* event) {
    // Posted before the base handler, so observers hear it even if the close ends up ignored.
    center_->post(notify::kWindowWillClose);
    QWidget::closeEvent(event);
    if (event->isAccepted()) {
        QCoreApplication::quit();
    }
}

void MainWindowController::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    // The event still reaches the base handler after the drag is noted.
    QWidget::mousePressEvent(event);
}

void MainWindowController::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - dragOffset_);
    }
    QWidget::mouseMoveEvent(event);
}

void MainWindowController::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}
