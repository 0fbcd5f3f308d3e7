/*
 * Carries out the marking, brush and eyedropper tools of the user lighting picture on top of
 * KeyboardLightView. A left press dispatches on tool_. The brush recolours keys under the pointer,
 * the eyedropper reports a key's colour, and the mark tool fixes markMode_ from the modifiers and
 * snapshots every key's mark in checksAtPress_. Drags beyond the threshold rebuild the marks from
 * that snapshot and the band, and release only hides the band.
 */
#include "View/KeyboardVIew/control/KeyboardUserLightView.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "Catalogue/KeyCode.h"
#include "View/KeyboardVIew/KeyboardViewText.h"
#include "View/KeyboardVIew/control/FrameSelectView.h"
#include "View/KeyboardVIew/control/Palette.h"

namespace {
// Text id given to uiText for the word appended to the state text of a marked key.
constexpr int kTextMarked = 1011;
}  // namespace

KeyboardUserLightView::KeyboardUserLightView(QWidget* parent) : KeyboardLightView(parent) {
    setObjectName(QStringLiteral("KeyboardUserLightView"));
    setHoverTracking(true);
}

std::vector<int> KeyboardUserLightView::checkedKeys() const {
    std::vector<int> checked;
    for (int i = 0; i < keyCount(); ++i) {
        if (selectKeyView(i)->keyCheck()) {
            checked.push_back(i);
        }
    }
    return checked;
}

// Example: with marks on 1 and 3, setCheckedKeys({3, 5}, false) leaves 3 and 5 marked, while add
// true leaves 1, 3 and 5 marked. marksChanged is emitted even when nothing changed.
void KeyboardUserLightView::setCheckedKeys(const std::vector<int>& layoutIndexes, bool add) {
    if (!add) {
        for (int i = 0; i < keyCount(); ++i) {
            selectKeyView(i)->setKeyCheck(false);
        }
    }
    for (int index : layoutIndexes) {
        if (validIndex(index)) {
            selectKeyView(index)->setKeyCheck(true);
        }
    }
    emit marksChanged();
}

// Marks are cleared through setAllChecks, so marksChanged is emitted; keysPainted is not.
void KeyboardUserLightView::resetKeyColor() {
    setAllKeyColor(Qt::black);
    setAllChecks(false);
}

void KeyboardUserLightView::setCheckItemColor(const QColor& color) {
    for (int i = 0; i < keyCount(); ++i) {
        KeyColorView* view = keyColorView(i);
        if (view != nullptr && selectKeyView(i)->keyCheck()) {
            view->setBackgroundColor(color);
        }
    }
}

void KeyboardUserLightView::setAllChecks(bool on) {
    for (int i = 0; i < keyCount(); ++i) {
        selectKeyView(i)->setKeyCheck(on);
    }
    emit marksChanged();
}

// An index of -1 (pointer between keys) does nothing. keysPainted comes only when a key's colour
// really changes, so dragging across an already painted key stays silent.
void KeyboardUserLightView::paintWithBrush(int layoutIndex) {
    KeyColorView* view = validIndex(layoutIndex) ? keyColorView(layoutIndex) : nullptr;
    if (view != nullptr && view->backgroundColor() != brushColor_) {
        view->setBackgroundColor(brushColor_);
        emit keysPainted();
    }
}

// Drawn before the base overlay, so the base marks paint over the dark line; save and restore
// leave the pen and brush unchanged for it.
void KeyboardUserLightView::paintKeyOverlay(QPainter& painter, int layoutIndex) const {
    if (selectKeyView(layoutIndex)->keyCheck()) {
        // A dark line inside the dashed orange mark keeps it visible on orange and red keys.
        painter.save();
        painter.setPen(QPen(palette::windowBackground(), 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(keyGeometry(layoutIndex)).adjusted(1.5, 1.5, -1.5, -1.5));
        painter.restore();
    }
    KeyboardLightView::paintKeyOverlay(painter, layoutIndex);
}

// Example: colour text "red" on a marked key gives "red, marked"; an empty colour text gives just
// the marked word.
QString KeyboardUserLightView::keyStateText(int layoutIndex) const {
    const QString colour = KeyboardLightView::keyStateText(layoutIndex);
    if (!keyMarked(layoutIndex)) {
        return colour;
    }
    const QString marked = uiText(kTextMarked);
    return colour.isEmpty() ? marked : QStringLiteral("%1, %2").arg(colour, marked);
}

void KeyboardUserLightView::findKey(int layoutIndex) {
    if (!validIndex(layoutIndex)) {
        return;
    }
    KeyboardLightView::findKey(layoutIndex);
    setSelectKeyItem(layoutIndex);
    selectKeyView(layoutIndex)->setKeyCheck(true);
}

// No marksChanged is emitted on this path, nor by findKey.
void KeyboardUserLightView::activateKey(int layoutIndex) {
    setSelectKeyItem(layoutIndex);
    SelectKeyView* marks = selectKeyView(layoutIndex);
    marks->setKeyCheck(!marks->keyCheck());
}

void KeyboardUserLightView::paintEvent(QPaintEvent* event) {
    KeyboardLightView::paintEvent(event);
    QPainter painter(this);
    frameSelectView_.paint(painter);
}

void KeyboardUserLightView::hoverLeftKey(int layoutIndex) {
    selectKeyView(layoutIndex)->setKeyHover(false);
}

void KeyboardUserLightView::hoverEnteredKey(int layoutIndex) {
    selectKeyView(layoutIndex)->setKeyHover(true);
}

// The last hovered key's selection-layer hover mark is cleared before the hovered index is reset
// to -1.
void KeyboardUserLightView::leaveEvent(QEvent* event) {
    KeyboardLightView::leaveEvent(event);
    if (validIndex(hoverKeyItem())) {
        selectKeyView(hoverKeyItem())->setKeyHover(false);
    }
    setHoverKeyItem(-1);
}

void KeyboardUserLightView::mousePressEvent(QMouseEvent* event) {
    if (!isEvent() || event->button() != Qt::LeftButton) {
        return;
    }
    // pressed_ is set before the tool dispatch, so brush drags also continue in mouseMoveEvent.
    pressed_ = true;
    ptMouseDown_ = event->position();
    const int pressedKey = keyIndexAt(ptMouseDown_);
    if (tool_ == Tool::eyedropper) {
        if (pressedKey != -1) {
            emit colourPicked(keyColor(pressedKey));
        }
        return;
    }
    if (tool_ == Tool::brush) {
        paintWithBrush(pressedKey);
        return;
    }
    if (pressedKey != -1) {
        setSelectKeyItem(pressedKey);
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Alt is tested first, so Alt together with Control removes.
    markMode_ = (modifiers & Qt::AltModifier)       ? MarkMode::remove
                : (modifiers & Qt::ControlModifier) ? MarkMode::add
                                                    : MarkMode::replace;
    // Taken before this press changes any mark, so a Control or Alt band combines with the marks
    // held before the press.
    checksAtPress_.assign(static_cast<std::size_t>(keyCount()), false);
    for (int i = 0; i < keyCount(); ++i) {
        checksAtPress_[static_cast<std::size_t>(i)] = selectKeyView(i)->keyCheck();
    }
    if (markMode_ != MarkMode::replace) {
        // Control toggles the pressed key, Alt removes it; a press between keys changes nothing.
        if (pressedKey != -1) {
            // With Control the new mark is the negation of the old one; with Alt it is always
            // cleared.
            selectKeyView(pressedKey)
                ->setKeyCheck(markMode_ == MarkMode::add && !selectKeyView(pressedKey)->keyCheck());
            emit marksChanged();
        }
        return;
    }
    // In replace mode, a press between keys with no earlier selected key leaves every mark as it
    // is.
    if (!validIndex(selectKeyItem())) {
        return;
    }
    // Example: with marks on 2 and 7, a press on key 4 without Shift leaves only 4 marked; with
    // Shift, 2, 4 and 7 are marked.
    const bool shift = shiftHeld_ && shiftHeld_();
    for (int i = 0; i < keyCount(); ++i) {
        if (!shift || i == selectKeyItem()) {
            selectKeyView(i)->setKeyCheck(i == selectKeyItem());
        }
    }
    emit marksChanged();
}

void KeyboardUserLightView::mouseMoveEvent(QMouseEvent* event) {
    KeyboardLightView::mouseMoveEvent(event);
    if (!isEvent() || !pressed_ || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    const QPointF point = event->position();
    if (tool_ == Tool::brush) {
        paintWithBrush(keyIndexAt(point));
        return;
    }
    if (tool_ != Tool::mark) {
        return;
    }
    const auto dx = static_cast<float>(point.x() - ptMouseDown_.x());
    const auto dy = static_cast<float>(point.y() - ptMouseDown_.y());
    // Example: with the press at (100, 50), a pointer at (110, 60) exceeds 12 on neither axis, so
    // nothing changes; at (120, 70) the band becomes (100, 50, 20, 20).
    if (std::fabs(dx) <= kBandThreshold && std::fabs(dy) <= kBandThreshold) {
        return;
    }
    frameSelect_ = QRectF(std::min(point.x(), ptMouseDown_.x()), std::min(point.y(), ptMouseDown_.y()),
                          std::fabs(dx), std::fabs(dy));
    frameSelectView_.setGeometry(frameSelect_.toRect());
    for (int i = 0; i < keyCount(); ++i) {
        const bool inBand = keyRectInView(i).intersects(frameSelect_);
        // Keys past the end of the snapshot count as unmarked.
        const bool before = static_cast<std::size_t>(i) < checksAtPress_.size() &&
                            checksAtPress_[static_cast<std::size_t>(i)];
        switch (markMode_) {
        case MarkMode::replace: selectKeyView(i)->setKeyCheck(inBand); break;
        case MarkMode::add: selectKeyView(i)->setKeyCheck(before || inBand); break;
        case MarkMode::remove: selectKeyView(i)->setKeyCheck(before && !inBand); break;
        }
    }
    // Emitted on every move beyond the threshold, even when the marks stay the same.
    emit marksChanged();
}

void KeyboardUserLightView::mouseReleaseEvent(QMouseEvent* event) {
    if (!isEvent() || event->button() != Qt::LeftButton) {
        return;
    }
    // The band is hidden with an empty geometry, but frameSelect_ keeps the last band; clearing
    // pressed_ also ends brush drags.
    pressed_ = false;
    frameSelectView_.setGeometry(QRect());
}
