/*
 * Builds the key page picture on KeyboardPicture, keeping one KeyView per key in keyViews_,
 * indexed by layout index like the key list. The selected key is held both as selectKeyItem and as
 * its KeyView's select flag. Every path that selects a key clears the old flag before setting the
 * new one, and paintKeyOverlay rings the key whose flag is set. Hover changes post tool-tip
 * requests on center_, and the key action is posted on a release over the selected key or at once
 * by activateKey.
 */
#include "View/KeyboardVIew/control/KeyboardView.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QVariantMap>

#include "Catalogue/KeyCode.h"
#include "Helper/NotificationCenter.h"
#include "View/KeyboardVIew/KeyboardViewText.h"
#include "View/KeyboardVIew/control/NotificationNames.h"
#include "View/KeyboardVIew/control/Palette.h"

namespace {
// Sent as keyDesc and keyMacro of a hide request.
const QString kNull = QStringLiteral("null");
constexpr qreal kSelectionRingWidth = 2.0;  // pixels
// Corner radius of both ring outlines.
constexpr qreal kSelectionRadius = 2.5;
constexpr int kTextSends = 1008;  // "sends %1"
}  // namespace

KeyboardView::KeyboardView(int type, const QPixmap& kb_image, const std::vector<KeyData>& keyArray,
                           QWidget* parent, NotificationCenter* center)
    : KeyboardPicture(parent),
      center_(center != nullptr ? center : &NotificationCenter::defaultCenter()) {
    setObjectName(QStringLiteral("KeyboardView"));
    setHoverTracking(true);
    build(type, kb_image, keyArray);
}

// keyViews_ is rebuilt from keyCount after buildPicture, so earlier KeyView pointers become
// invalid. The hover and select flags are set again from the indexes the base keeps, if those are
// still valid.
void KeyboardView::build(int type, const QPixmap& kb_image, const std::vector<KeyData>& keyArray) {
    buildPicture(type, kb_image, keyArray);
    keyViews_.clear();
    keyViews_.reserve(keyArray.size());
    for (int i = 0; i < keyCount(); ++i) {
        keyViews_.emplace_back(this, keyGeometry(i));
    }
    // A rebuilt picture keeps its hovered and selected keys.
    if (validIndex(hoverKeyItem())) {
        keyView(hoverKeyItem())->setHover(true);
        selectKeyView(hoverKeyItem())->setKeyHover(true);
    }
    if (validIndex(selectKeyItem())) {
        keyView(selectKeyItem())->setSelect(true);
    }
}

KeyView* KeyboardView::keyView(int layoutIndex) {
    return validIndex(layoutIndex) ? &keyViews_[static_cast<std::size_t>(layoutIndex)] : nullptr;
}

const KeyView* KeyboardView::keyView(int layoutIndex) const {
    return validIndex(layoutIndex) ? &keyViews_[static_cast<std::size_t>(layoutIndex)] : nullptr;
}

QColor KeyboardView::keyFillColor(int layoutIndex) const {
    return keyViews_[static_cast<std::size_t>(layoutIndex)].backgroundColor();
}

// Example: the 2-pixel outer pen on lines inset 1 covers the key's outer 2 pixels, and the 1-pixel
// inner pen at inset 2.5 covers the next pixel, just inside the outer ring.
void KeyboardView::paintKeyOverlay(QPainter& painter, int layoutIndex) const {
    KeyboardPicture::paintKeyOverlay(painter, layoutIndex);
    if (!keyViews_[static_cast<std::size_t>(layoutIndex)].isSelect()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QRectF key = QRectF(keyViews_[static_cast<std::size_t>(layoutIndex)].geometry());
    // Pen centred on lines inside the key, so the ring stays within the key's pixels.
    painter.setPen(QPen(palette::selectionRing(), kSelectionRingWidth));
    const qreal outer = kSelectionRingWidth / 2.0;
    painter.drawRoundedRect(key.adjusted(outer, outer, -outer, -outer), kSelectionRadius,
                            kSelectionRadius);
    painter.setPen(QPen(palette::selectionRingInner(), 1.0));
    const qreal inner = kSelectionRingWidth + 0.5;
    painter.drawRoundedRect(key.adjusted(inner, inner, -inner, -inner), kSelectionRadius,
                            kSelectionRadius);
    painter.restore();
}

// The texts come from resetKeyMacros over the key list with G_KB_SuperKeyNameMap; only the marks
// are cleared here.
void KeyboardView::resetKeyMacro() {
    resetKeyMacros(keyList(), G_KB_SuperKeyNameMap);
    for (KeyView& view : keyViews_) {
        view.setMacro(false);
    }
}

// Text and mark are set independently, so a key can hold text without the mark.
void KeyboardView::setKeyMacro(int layoutIndex, const QString& text, bool macroState) {
    if (!validIndex(layoutIndex)) {
        return;
    }
    keyList()[static_cast<std::size_t>(layoutIndex)].keyMacro = text.toStdString();
    keyViews_[static_cast<std::size_t>(layoutIndex)].setMacro(macroState);
}

QString KeyboardView::keyMacro(int layoutIndex) const {
    if (!validIndex(layoutIndex)) {
        return {};
    }
    return QString::fromStdString(kbKeyArraySelect()[static_cast<std::size_t>(layoutIndex)].keyMacro);
}

// A hide request carries the same fields as a show request, with show 0, the null text and an
// empty point.
void KeyboardView::postHideToolTip() {
    center_->post(notify::kShowKeyboardToolTipWnd, QVariantMap{{QStringLiteral("show"), 0},
                                                               {QStringLiteral("keyDesc"), kNull},
                                                               {QStringLiteral("keyMacro"), kNull},
                                                               {QStringLiteral("keyPoint"), QPointF()}});
}

void KeyboardView::postShowToolTip(int index) {
    const KeyData& key = kbKeyArraySelect()[static_cast<std::size_t>(index)];
    const QRectF area = keyRectInView(index);
    // The point is the key's bottom centre in the parent's coordinates. For example, the widget at
    // (40, 10) with key centre x 100 and bottom 60 gives (140, 70).
    const QPointF keyPoint(pos().x() + area.center().x(), pos().y() + area.bottom());
    center_->post(notify::kShowKeyboardToolTipWnd,
                  QVariantMap{{QStringLiteral("show"), 1},
                              {QStringLiteral("keyDesc"), QString::fromStdString(key.keyname)},
                              {QStringLiteral("keyMacro"), QString::fromStdString(key.keyMacro)},
                              {QStringLiteral("keyPoint"), keyPoint}});
}

void KeyboardView::hoverLeftKey(int layoutIndex) {
    // The hover mark goes unless the key is checked.
    keyView(layoutIndex)->setHover(false);
    SelectKeyView* marks = selectKeyView(layoutIndex);
    if (!marks->keyCheck()) {
        marks->setKeyHover(false);
    }
    postHideToolTip();
}

void KeyboardView::hoverEnteredKey(int layoutIndex) {
    keyView(layoutIndex)->setHover(true);
    selectKeyView(layoutIndex)->setKeyHover(true);
    postShowToolTip(layoutIndex);
}

// Entering the picture hides any tool-tip left from before, but only when isEvent() holds.
void KeyboardView::enterEvent(QEnterEvent* event) {
    KeyboardPicture::enterEvent(event);
    if (isEvent()) {
        postHideToolTip();
    }
}

void KeyboardView::leaveEvent(QEvent* event) {
    KeyboardPicture::leaveEvent(event);
    // Without isEvent() the hovered index is not reset either.
    if (!isEvent()) {
        return;
    }
    postHideToolTip();
    const int hovered = hoverKeyItem();
    if (validIndex(hovered)) {
        SelectKeyView* marks = selectKeyView(hovered);
        if (!customMode()) {
            marks->setKeyCheck(false);
        }
        keyView(hovered)->setHover(false);
        marks->setKeyHover(false);
    }
    // Reset to -1 even when no key was hovered.
    setHoverKeyItem(-1);
}

// A describer, once set, decides alone, even when it returns empty. Without one, a key with the
// assignment mark and text "Left Control" gives the uiText 1008 pattern with that text as %1.
QString KeyboardView::keyStateText(int layoutIndex) const {
    if (!validIndex(layoutIndex)) {
        return {};
    }
    if (describer_) {
        return describer_(layoutIndex);
    }
    if (!keyViews_[static_cast<std::size_t>(layoutIndex)].isMacro()) {
        return {};
    }
    return uiText(kTextSends).arg(keyMacro(layoutIndex));
}

void KeyboardView::findKey(int layoutIndex) {
    if (!validIndex(layoutIndex)) {
        return;
    }
    // The base step runs first. The selection changes only when the key differs, and the old key's
    // flag is cleared.
    KeyboardPicture::findKey(layoutIndex);
    if (layoutIndex != selectKeyItem()) {
        if (validIndex(selectKeyItem())) {
            keyView(selectKeyItem())->setSelect(false);
        }
        setSelectKeyItem(layoutIndex);
        keyView(layoutIndex)->setSelect(true);
    }
}

void KeyboardView::activateKey(int layoutIndex) {
    if (layoutIndex != selectKeyItem()) {
        if (validIndex(selectKeyItem())) {
            keyView(selectKeyItem())->setSelect(false);
        }
        setSelectKeyItem(layoutIndex);
        keyView(layoutIndex)->setSelect(true);
    }
    // Posted even when the key was already selected, with the name taken from kbKeyArraySelect.
    center_->post(
        notify::kKeyboardKeyAction,
        QString::fromStdString(kbKeyArraySelect()[static_cast<std::size_t>(layoutIndex)].keyname));
}

void KeyboardView::mousePressEvent(QMouseEvent* event) {
    if (!isEvent() || event->button() != Qt::LeftButton) {
        return;
    }
    // Selects the hovered key, not the key under the press point. A press with no hovered key
    // keeps the old selection, and nothing is posted on press.
    const int hovered = hoverKeyItem();
    if (validIndex(hovered) && hovered != selectKeyItem()) {
        if (validIndex(selectKeyItem())) {
            keyView(selectKeyItem())->setSelect(false);
        }
        setSelectKeyItem(hovered);
        keyView(hovered)->setSelect(true);
    }
}

void KeyboardView::mouseReleaseEvent(QMouseEvent* event) {
    if (!isEvent() || event->button() != Qt::LeftButton) {
        return;
    }
    const int selected = selectKeyItem();
    // Posts only when the release lands on the selected key, so pressing a key and releasing off
    // it posts nothing. A press between keys keeps the old selection, so releasing over that key
    // still posts.
    if (validIndex(selected) && keyIndexAt(event->position()) == selected) {
        center_->post(
            notify::kKeyboardKeyAction,
            QString::fromStdString(kbKeyArraySelect()[static_cast<std::size_t>(selected)].keyname));
    }
}
