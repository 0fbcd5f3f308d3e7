/*
 * Builds a frameless, always-on-top tool-tip window with two stacked labels. showTip fills the
 * labels, fits the window to them, moves it and raises it. paintEvent draws the translucent
 * rounded panel behind the labels. The window takes neither the activation nor the mouse.
 */
#include "View/KeyboardVIew/control/KBToolTipsWindowController.h"
#include "View/KeyboardVIew/control/TranslucentPanel.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr double kBackgroundGrey = 0.1;
constexpr double kBackgroundOpacity = 0.8;
constexpr qreal kCornerRadius = 5.0;
constexpr int kMargin = 8;
constexpr int kMinimumWidth = 120;
}  // namespace

KBToolTipsWindowController::KBToolTipsWindowController(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("keyboardToolTips"));
    // The translucent background lets the rounded corners painted in paintEvent show what lies
    // beneath them.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    keyDesc_ = new QLabel(this);
    keyDesc_->setObjectName(QStringLiteral("label_keydesc"));
    keyDesc_->setStyleSheet(QStringLiteral("color: rgb(75, 165, 201); background: transparent;"));
    keyMacro_ = new QLabel(this);
    keyMacro_->setObjectName(QStringLiteral("label_keymacro"));
    keyMacro_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    auto* layout = new QVBoxLayout(this);
    // Side margins are 8 px, and the margins above and below are half that, 4 px.
    layout->setContentsMargins(kMargin, kMargin / 2, kMargin, kMargin / 2);
    layout->setSpacing(2);
    layout->addWidget(keyDesc_);
    layout->addWidget(keyMacro_);
    setMinimumWidth(kMinimumWidth);
}

void KBToolTipsWindowController::showTip(const QString& keyDesc, const QString& keyMacro,
                                         QPoint topLeft) {
    keyDesc_->setText(keyDesc);
    keyMacro_->setText(keyMacro);
    // Sizing happens after both texts are set so that the window fits them. It never becomes
    // narrower than the 120 px minimum width.
    adjustSize();
    move(topLeft);
    show();
    raise();
}

void KBToolTipsWindowController::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintTranslucentPanel(painter, QRectF(rect()), kBackgroundGrey, kBackgroundOpacity, kCornerRadius);
}
