#include "View/KeyboardVIew/control/KeyboardView.h"

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVariantMap>

#include "Helper/NotificationCenter.h"
#include "View/KeyboardVIew/Layout/KeyCode.h"
#include "View/KeyboardVIew/control/KeyPageNotifications.h"
#include "View/KeyboardVIew/control/KeyView.h"
#include "View/KeyboardVIew/control/SelectKeyView.h"

namespace {
const QString kNull = QStringLiteral("null");
}  // namespace

KeyboardView::KeyboardView(int type, const QPixmap& kb_image, const std::vector<KeyData>& keyArray,
                           QWidget* parent, NotificationCenter* center)
    : QWidget(parent),
      center_(center != nullptr ? center : &NotificationCenter::defaultCenter()) {
    setObjectName(QStringLiteral("KeyboardView"));
    setMouseTracking(true);
    build(type, kb_image, keyArray);
}

void KeyboardView::clearViews() {
    for (const auto& view : keyViews_) {
        delete view.data();
    }
    for (const auto& view : selectViews_) {
        delete view.data();
    }
    delete imageView_.data();
    keyViews_.clear();
    selectViews_.clear();
}

void KeyboardView::build(int type, const QPixmap& kb_image, const std::vector<KeyData>& keyArray) {
    clearViews();
    kbKeyArrayHover_ = keyArray;
    kbKeyArraySelect_ = keyArray;
    keyboardType_ = type;
    isEvent_ = true;
    if (!kb_image.isNull()) {
        setFixedSize(kb_image.deviceIndependentSize().toSize());
    }

    for (std::size_t i = 0; i < kbKeyArrayHover_.size(); ++i) {
        auto* view = new KeyView(this);
        view->setGeometry(keyRectInView(static_cast<int>(i)).toRect());
        view->show();
        keyViews_.append(view);
    }

    imageView_ = new QLabel(this);
    imageView_->setObjectName(QString::number(kImageViewTag));
    imageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The key views beneath show through the image's transparent key areas, whatever style
    // the page gives its children.
    imageView_->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    imageView_->setPixmap(kb_image);
    imageView_->setGeometry(rect());
    imageView_->show();

    for (std::size_t i = 0; i < kbKeyArraySelect_.size(); ++i) {
        auto* view = new SelectKeyView(this);
        view->setGeometry(keyRectInView(static_cast<int>(i)).toRect());
        view->show();
        selectViews_.append(view);
    }
    // A rebuilt picture keeps its hovered and selected keys.
    if (validIndex(hoverKeyItem_)) {
        keyViews_[hoverKeyItem_]->setHover(true);
        selectViews_[hoverKeyItem_]->setKeyHover(true);
    }
    if (validIndex(selectKeyItem_)) {
        keyViews_[selectKeyItem_]->setSelect(true);
    }
}

bool KeyboardView::validIndex(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < kbKeyArraySelect_.size() &&
           index < keyViews_.size() && index < selectViews_.size();
}

QRectF KeyboardView::keyRectInView(int layoutIndex) const {
    if (layoutIndex < 0 || static_cast<std::size_t>(layoutIndex) >= kbKeyArraySelect_.size()) {
        return {};
    }
    const KeyRect& r = kbKeyArraySelect_[static_cast<std::size_t>(layoutIndex)].rect;
    return QRectF(r.x, height() - r.y - r.height, r.width, r.height);
}

int KeyboardView::keyIndexAt(QPointF point) const {
    const double x = point.x();
    const double y = height() - point.y();  // picture coordinates grow upward
    for (const KeyData& key : kbKeyArraySelect_) {
        if (key.rect.contains(x, y)) {
            return key.index;
        }
    }
    return -1;
}

void KeyboardView::resetKeyMacro() {
    resetKeyMacros(kbKeyArraySelect_, G_KB_SuperKeyNameMap);
    for (const auto& view : keyViews_) {
        if (view != nullptr && view->isMacro()) {
            view->setMacro(false);
        }
    }
}

void KeyboardView::setKeyMacro(int layoutIndex, const QString& text, bool macroState) {
    if (!validIndex(layoutIndex)) {
        return;
    }
    kbKeyArraySelect_[static_cast<std::size_t>(layoutIndex)].keyMacro = text.toStdString();
    keyViews_[layoutIndex]->setMacro(macroState);
}

QString KeyboardView::keyMacro(int layoutIndex) const {
    if (layoutIndex < 0 || static_cast<std::size_t>(layoutIndex) >= kbKeyArraySelect_.size()) {
        return {};
    }
    return QString::fromStdString(kbKeyArraySelect_[static_cast<std::size_t>(layoutIndex)].keyMacro);
}

KeyView* KeyboardView::keyView(int layoutIndex) const {
    return validIndex(layoutIndex) ? keyViews_[layoutIndex].data() : nullptr;
}

SelectKeyView* KeyboardView::selectKeyView(int layoutIndex) const {
    return validIndex(layoutIndex) ? selectViews_[layoutIndex].data() : nullptr;
}

void KeyboardView::setHoverKey(int index) {
    if (validIndex(hoverKeyItem_)) {
        keyViews_[hoverKeyItem_]->setHover(false);
        selectViews_[hoverKeyItem_]->setKeyHover(false);
    }
    hoverKeyItem_ = index;
    if (validIndex(hoverKeyItem_)) {
        keyViews_[hoverKeyItem_]->setHover(true);
        selectViews_[hoverKeyItem_]->setKeyHover(true);
    }
}

void KeyboardView::postHideToolTip() {
    center_->post(keypage::kShowKeyboardToolTipWnd,
                  QVariantMap{{QStringLiteral("show"), 0},
                              {QStringLiteral("keyDesc"), kNull},
                              {QStringLiteral("keyMacro"), kNull},
                              {QStringLiteral("keyPoint"), QPointF()}});
}

void KeyboardView::postShowToolTip(int index) {
    const KeyData& key = kbKeyArraySelect_[static_cast<std::size_t>(index)];
    const QRectF area = keyRectInView(index);
    const QPointF keyPoint(pos().x() + area.center().x(), pos().y() + area.bottom());
    center_->post(keypage::kShowKeyboardToolTipWnd,
                  QVariantMap{{QStringLiteral("show"), 1},
                              {QStringLiteral("keyDesc"), QString::fromStdString(key.keyname)},
                              {QStringLiteral("keyMacro"), QString::fromStdString(key.keyMacro)},
                              {QStringLiteral("keyPoint"), keyPoint}});
}

void KeyboardView::mouseMoveEvent(QMouseEvent* event) {
    if (!isEvent_) {
        return;
    }
    const QPointF point = event->position();
    if (validIndex(hoverKeyItem_)) {
        if (keyRectInView(hoverKeyItem_).contains(point) && keyIndexAt(point) == hoverKeyItem_) {
            return;
        }
        // Left the hovered key: its hover mark goes unless the key is checked.
        const int left = hoverKeyItem_;
        keyViews_[left]->setHover(false);
        if (!selectViews_[left]->keyCheck()) {
            selectViews_[left]->setKeyHover(false);
        }
        hoverKeyItem_ = -1;
        postHideToolTip();
    }
    const int index = keyIndexAt(point);
    if (index >= 0 && validIndex(index)) {
        setHoverKey(index);
        postShowToolTip(index);
    }
}

void KeyboardView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (isEvent_) {
        postHideToolTip();
    }
}

void KeyboardView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (!isEvent_) {
        return;
    }
    postHideToolTip();
    if (validIndex(hoverKeyItem_)) {
        if (!customMode_) {
            selectViews_[hoverKeyItem_]->setKeyCheck(false);
        }
        keyViews_[hoverKeyItem_]->setHover(false);
        selectViews_[hoverKeyItem_]->setKeyHover(false);
    }
    hoverKeyItem_ = -1;
}

void KeyboardView::mousePressEvent(QMouseEvent* event) {
    if (!isEvent_ || event->button() != Qt::LeftButton) {
        return;
    }
    if (validIndex(hoverKeyItem_) && hoverKeyItem_ != selectKeyItem_) {
        if (validIndex(selectKeyItem_)) {
            keyViews_[selectKeyItem_]->setSelect(false);
        }
        selectKeyItem_ = hoverKeyItem_;
        keyViews_[selectKeyItem_]->setSelect(true);
    }
}

void KeyboardView::mouseReleaseEvent(QMouseEvent* event) {
    if (!isEvent_ || event->button() != Qt::LeftButton) {
        return;
    }
    if (validIndex(selectKeyItem_) && keyIndexAt(event->position()) == selectKeyItem_) {
        center_->post(keypage::kKeyboardKeyAction,
                      QString::fromStdString(
                          kbKeyArraySelect_[static_cast<std::size_t>(selectKeyItem_)].keyname));
    }
}
