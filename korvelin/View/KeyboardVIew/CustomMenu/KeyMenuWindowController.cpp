/*
 * Builds and runs the floating key menu. The constructor stacks three MenuItem rows inside a
 * frameless, translucent tool window. showAt fills in the row texts and shows the window, and its
 * keyboard variant also remembers a widget that gets the focus back later. keyPressEvent moves the
 * focus between the rows or hides the window. hideEvent then returns the focus to the remembered
 * widget, unless another modal window has taken over. A chosen row only posts a notification from
 * MenuItem; nothing in this file hides the window on a choice.
 */
#include "View/KeyboardVIew/CustomMenu/KeyMenuWindowController.h"

#include "View/KeyboardVIew/control/TranslucentPanel.h"
#include <QApplication>
#include <QKeyEvent>

#include <QPainter>

#include "Language/LanguageText.h"
#include "View/KeyboardVIew/CustomMenu/MenuItem.h"

namespace {
constexpr double kBackgroundGrey = 81.0 / 255.0;
constexpr double kBackgroundOpacity = 0.8;
constexpr qreal kCornerRadius = 5.0;
constexpr int kPadding = 4;
}  // namespace

KeyMenuWindowController::KeyMenuWindowController(QWidget* parent, NotificationCenter* center)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("keyboardKeyMenu"));
    setAttribute(Qt::WA_TranslucentBackground);
    // When the menu is opened with the mouse, the window under it keeps its activation. The
    // keyboard overload of showAt activates the menu explicitly instead.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Rows start kPadding below the top edge. With three rows of 30 px and a padding of 4, y ends
    // at 94, so the window is 150 x 98.
    int y = kPadding;
    for (auto [row, id, name] : {std::tuple{&defaultKey_, kMenuIdDefaultKey, "menuitem_defaultkey"},
                                 std::tuple{&disableKey_, kMenuIdDisableKey, "menuitem_diablekey"},
                                 std::tuple{&customKey_, kMenuIdCustomKey, "menuitem_customkey"}}) {
        *row = new MenuItem(id, this, center);
        (*row)->setObjectName(QString::fromLatin1(name));
        (*row)->setGeometry(0, y, kRowWidth, kRowHeight);
        y += kRowHeight;
    }
    setFixedSize(kRowWidth, y + kPadding);
}

void KeyMenuWindowController::showAt(QPoint topLeft) {
    for (MenuItem* row : {defaultKey_.data(), disableKey_.data(), customKey_.data()}) {
        // The texts are looked up again on every show, so a change of interface language appears
        // the next time the menu opens.
        row->setText(QString::fromStdString(languageText(row->menuId())));
    }
    move(topLeft);
    show();
    raise();
}

void KeyMenuWindowController::showAt(QPoint topLeft, QWidget* returnFocus) {
    showAt(topLeft);
    // The target is stored after the window is shown, and hideEvent consumes it.
    returnFocus_ = returnFocus;
    activateWindow();
    // The first row gets the focus, so Enter or Space chooses it at once and MenuItem paints it
    // highlighted.
    defaultKey_->setFocus(Qt::TabFocusReason);
}

void KeyMenuWindowController::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape: hide(); return;
    case Qt::Key_Up:
    // focusNextPrevChild follows the tab chain, and the rows were created in order, so Up and Down
    // step between neighbouring rows.
    case Qt::Key_Backtab: focusNextPrevChild(false); return;
    case Qt::Key_Down:
    case Qt::Key_Tab: focusNextPrevChild(true); return;
    default: QWidget::keyPressEvent(event);
    }
}

void KeyMenuWindowController::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // QPointer yields null if the target was destroyed while the menu was open, so a deleted
    // widget is never refocused.
    if (QWidget* target = returnFocus_.data()) {
        // The target is cleared before use, so a later hide of a mouse-opened menu does not
        // refocus a stale widget.
        returnFocus_.clear();
        // A window the menu opened (the custom-function window) keeps the keys.
        if (QWidget* modal = QApplication::activeModalWidget();
            modal != nullptr && modal != target->window()) {
            // A modal window other than the target's own window keeps the focus, and the target is
            // left alone.
            return;
        }
        target->activateWindow();
        target->setFocus(Qt::OtherFocusReason);
    }
}

void KeyMenuWindowController::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintTranslucentPanel(painter, QRectF(rect()), kBackgroundGrey, kBackgroundOpacity, kCornerRadius);
}
