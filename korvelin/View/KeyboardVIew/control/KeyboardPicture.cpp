/*
 * Implements the single widget that draws a keyboard picture and its keys, and keyItemChanged,
 * which key items call after scheduling a repaint. buildPicture stores the image and key list and
 * makes one selection item per key. paintEvent then fills, draws the image and draws the overlays,
 * in that order, only for keys meeting the dirty area. The key cursor is moved by the arrows
 * (through keyToward), by findKey and by pressKey, and is ringed only while the widget has focus,
 * so focus changes repaint its key. Assistive clients are told of changes only while QAccessible
 * is active.
 */
#include "View/KeyboardVIew/control/KeyboardPicture.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>

#include <cmath>
#include <limits>

#include "Catalogue/KeyCode.h"
#include "View/KeyboardVIew/control/KeyboardPictureAccessible.h"
#include "View/KeyboardVIew/control/Palette.h"

namespace {
// The key cursor's ring: an outer line in the focus colour round a dark inner line, each this
// wide in pixels, so that one of them stands out from any key colour and from the image.
constexpr qreal kCursorRingWidth = 2.0;
}  // namespace

// Items carry only their area, so the key is found again through the area's centre. The cast
// ignores owners that are not keyboard pictures.
void keyItemChanged(QWidget* owner, const QRect& area) {
    if (!QAccessible::isActive()) {
        return;  // nobody listens: no interfaces are made
    }
    auto* picture = qobject_cast<KeyboardPicture*>(owner);
    if (picture != nullptr && picture->isVisible()) {
        const int index = picture->keyIndexAt(QRectF(area).center());
        if (index >= 0) {
            reportKeyboardPictureKey(*picture, index);
        }
    }
}

KeyboardPicture::KeyboardPicture(QWidget* parent) : QWidget(parent) {
    installKeyboardPictureAccessible();
    setFocusPolicy(Qt::StrongFocus);
}

void KeyboardPicture::setSelectKeyItem(int layoutIndex) {
    const int old = selectKeyItem_;
    selectKeyItem_ = layoutIndex;
    // Only a real change is reported, old key first. reportKeyChanged drops -1 and stale
    // positions, and nothing is repainted here.
    if (old != layoutIndex) {
        reportKeyChanged(old);
        reportKeyChanged(layoutIndex);
    }
}

void KeyboardPicture::reportKeyChanged(int layoutIndex) {
    if (validIndex(layoutIndex) && isVisible() && QAccessible::isActive()) {
        reportKeyboardPictureKey(*this, layoutIndex);
    }
}

void KeyboardPicture::setKeyCursor(int layoutIndex) {
    // Every invalid position folds to -1, so two different out-of-range values do not count as a
    // change.
    const int next = validIndex(layoutIndex) ? layoutIndex : -1;
    if (next == keyCursor_) {
        return;
    }
    const int old = keyCursor_;
    keyCursor_ = next;
    // updateKey ignores -1, so a move from or to no key repaints one key only.
    updateKey(old);
    updateKey(next);
    if (hasFocus() && validIndex(next) && QAccessible::isActive()) {
        reportKeyboardPictureFocus(*this, next);
    }
}

int KeyboardPicture::keyToward(int from, int arrowKey) const {
    if (!validIndex(from)) {
        return -1;
    }
    const KeyRect& here = keys_[static_cast<std::size_t>(from)].rect;
    const double hereX = here.x + here.width / 2.0;
    // Keys of one row share their y; picture y grows upward, so "up" is a greater y.
    int best = from;
    double bestDistance = std::numeric_limits<double>::max();
    double bestRowGap = std::numeric_limits<double>::max();
    // Left and Right look only at keys with the same y and take the nearest left edge strictly
    // ahead. Up and Down take the nearest row first and, within it, the nearest centre. For
    // example, from a key at x 100, width 40, y 20, Up with keys at y 60 centred on 110 and 150
    // picks the one on 110 (gap 40, distance 10); a key at y 100 loses on its gap of 80. With no
    // candidate, best stays `from`, which stops the cursor at an edge; on ties the earlier key in
    // list order wins.
    for (const KeyData& key : keys_) {
        if (key.index == from) {
            continue;
        }
        const KeyRect& r = key.rect;
        const double x = r.x + r.width / 2.0;
        switch (arrowKey) {
        case Qt::Key_Left:
        case Qt::Key_Right: {
            if (r.y != here.y) {
                continue;
            }
            const double ahead = arrowKey == Qt::Key_Right ? r.x - here.x : here.x - r.x;
            if (ahead > 0 && ahead < bestDistance) {
                bestDistance = ahead;
                best = key.index;
            }
            break;
        }
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const double rowGap = arrowKey == Qt::Key_Up ? r.y - here.y : here.y - r.y;
            if (rowGap <= 0) {
                continue;
            }
            const double distance = std::abs(x - hereX);
            if (rowGap < bestRowGap || (rowGap == bestRowGap && distance < bestDistance)) {
                bestRowGap = rowGap;
                bestDistance = distance;
                best = key.index;
            }
            break;
        }
        default: return -1;
        }
    }
    return best;
}

QString KeyboardPicture::keyDisplayName(int layoutIndex) const {
    if (!validIndex(layoutIndex)) {
        return {};
    }
    const std::string& name = keys_[static_cast<std::size_t>(layoutIndex)].keyname;
    const KeyNameEntry* entry = findKeyName(G_KB_SuperKeyNameMap, name);
    // Falls back to the raw key name when the map has no entry or an empty full name.
    return QString::fromStdString(entry != nullptr && !entry->full_name.empty() ? entry->full_name
                                                                                : name);
}

QString KeyboardPicture::keyStateText(int) const { return {}; }

QString KeyboardPicture::keyAccessibleText(int layoutIndex) const {
    const QString name = keyDisplayName(layoutIndex);
    const QString state = keyStateText(layoutIndex);
    return state.isEmpty() ? name : QStringLiteral("%1, %2").arg(name, state);
}

bool KeyboardPicture::keyMarked(int layoutIndex) const {
    const SelectKeyView* marks = selectKeyView(layoutIndex);
    return marks != nullptr && marks->keyCheck();
}

void KeyboardPicture::activateKey(int) {}

void KeyboardPicture::findKey(int layoutIndex) {
    if (!validIndex(layoutIndex)) {
        return;
    }
    // Focus is requested before the cursor moves, so setKeyCursor can report the key as focused
    // once the picture holds the focus.
    setFocus(Qt::OtherFocusReason);
    setKeyCursor(layoutIndex);
}

void KeyboardPicture::pressKey(int layoutIndex) {
    // Does nothing until a build has set isEvent_.
    if (!isEvent_ || !validIndex(layoutIndex)) {
        return;
    }
    setKeyCursor(layoutIndex);
    activateKey(layoutIndex);
}

void KeyboardPicture::keyPressEvent(QKeyEvent* event) {
    // Keys with Ctrl or Alt, and every key before a build or with an empty list, go to QWidget so
    // the parent can handle them.
    if (!isEvent_ || keys_.empty() || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // With no cursor yet, an arrow puts the cursor on the first key instead of moving it.
        setKeyCursor(validIndex(keyCursor_) ? keyToward(keyCursor_, event->key()) : 0);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // keys_ was checked non-empty above, so position 0 is valid.
        if (!validIndex(keyCursor_)) {
            setKeyCursor(0);
        }
        activateKey(keyCursor_);
        event->accept();
        return;
    default: QWidget::keyPressEvent(event);
    }
}

void KeyboardPicture::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (!validIndex(keyCursor_)) {
        // A cursor still valid from before is kept; otherwise it starts on the chosen key, else on
        // the first key.
        keyCursor_ = validIndex(selectKeyItem_) ? selectKeyItem_ : (keys_.empty() ? -1 : 0);
    }
    // The ring is drawn only while focused, so the cursor's key is repainted on both focus in and
    // focus out.
    updateKey(keyCursor_);
    if (validIndex(keyCursor_) && QAccessible::isActive()) {
        reportKeyboardPictureFocus(*this, keyCursor_);
    }
}

void KeyboardPicture::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    updateKey(keyCursor_);
}

void KeyboardPicture::buildPicture(int type, const QPixmap& image, const std::vector<KeyData>& keys) {
    image_ = image;
    keys_ = keys;
    keyboardType_ = type;
    isEvent_ = true;
    // The cursor survives a rebuild only if its position exists in the new list.
    if (!validIndex(keyCursor_)) {
        keyCursor_ = -1;
    }
    bCreateImageView_ = true;
    if (!image.isNull()) {
        // The device-independent size keeps a high-DPI pixmap at its logical size. The size must
        // be set before the items below, because keyGeometry flips y against height().
        setFixedSize(image.deviceIndependentSize().toSize());
    }
    selectViews_.clear();
    selectViews_.reserve(keys_.size());
    for (int i = 0; i < keyCount(); ++i) {
        selectViews_.emplace_back(this, keyGeometry(i));
    }
    update();
}

SelectKeyView* KeyboardPicture::selectKeyView(int layoutIndex) {
    return validIndex(layoutIndex) ? &selectViews_[static_cast<std::size_t>(layoutIndex)] : nullptr;
}

const SelectKeyView* KeyboardPicture::selectKeyView(int layoutIndex) const {
    return validIndex(layoutIndex) ? &selectViews_[static_cast<std::size_t>(layoutIndex)] : nullptr;
}

QRectF KeyboardPicture::keyRectInView(int layoutIndex) const {
    if (!validIndex(layoutIndex)) {
        return {};
    }
    const KeyRect& r = keys_[static_cast<std::size_t>(layoutIndex)].rect;
    // Flips the bottom-left origin. With height 200, a key at y 20 with height 30 has its top at
    // 200 - 20 - 30 = 150.
    return QRectF(r.x, height() - r.y - r.height, r.width, r.height);
}

int KeyboardPicture::keyIndexAt(QPointF point) const {
    const double x = point.x();
    const double y = height() - point.y();  // picture coordinates grow upward
    for (const KeyData& key : keys_) {
        // Where keys overlap, the first in list order wins.
        if (key.rect.contains(x, y)) {
            return key.index;
        }
    }
    return -1;
}

void KeyboardPicture::setHoverTracking(bool on) {
    hoverTracking_ = on;
    setMouseTracking(on);
}

void KeyboardPicture::updateKey(int layoutIndex) {
    if (validIndex(layoutIndex)) {
        // Uses the selection item's whole-pixel area, the same area paintEvent tests against the
        // dirty rectangle.
        update(selectViews_[static_cast<std::size_t>(layoutIndex)].geometry());
    }
}

QColor KeyboardPicture::keyFillColor(int) const { return {}; }

void KeyboardPicture::paintKeyOverlay(QPainter& painter, int layoutIndex) const {
    selectViews_[static_cast<std::size_t>(layoutIndex)].paint(painter);
}

void KeyboardPicture::hoverLeftKey(int) {}
void KeyboardPicture::hoverEnteredKey(int) {}

void KeyboardPicture::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    // Keys outside the repainted area are skipped in every pass.
    const auto meetsDirty = [&](int i) {
        return selectViews_[static_cast<std::size_t>(i)].geometry().intersects(dirty);
    };
    for (int i = 0; i < keyCount(); ++i) {
        if (!meetsDirty(i)) {
            continue;
        }
        const QColor fill = keyFillColor(i);
        if (fill.isValid()) {
            painter.fillRect(selectViews_[static_cast<std::size_t>(i)].geometry(), fill);
        }
    }
    if (!image_.isNull()) {
        painter.drawPixmap(0, 0, image_);
    }
    for (int i = 0; i < keyCount(); ++i) {
        if (meetsDirty(i)) {
            paintKeyOverlay(painter, i);
        }
    }
    // The outer 2-pixel line is drawn 1 pixel in and covers the key's outer 2 pixels. The inner
    // line, 3 pixels in, covers the next 2, so the two lines touch without overlapping.
    if (hasFocus() && validIndex(keyCursor_) && meetsDirty(keyCursor_)) {
        painter.save();
        painter.setBrush(Qt::NoBrush);
        const QRectF key = QRectF(selectViews_[static_cast<std::size_t>(keyCursor_)].geometry());
        const qreal half = kCursorRingWidth / 2.0;
        painter.setPen(QPen(palette::focusRing(), kCursorRingWidth));
        painter.drawRect(key.adjusted(half, half, -half, -half));
        painter.setPen(QPen(palette::focusRingInner(), kCursorRingWidth));
        painter.drawRect(key.adjusted(3 * half, 3 * half, -3 * half, -3 * half));
        painter.restore();
    }
}

void KeyboardPicture::mouseMoveEvent(QMouseEvent* event) {
    if (!isEvent_ || !hoverTracking_) {
        QWidget::mouseMoveEvent(event);  // not ours: the parent may take it
        return;
    }
    const int index = keyIndexAt(event->position());
    // Moves within one key, or between points that are in no key, change nothing.
    if (index == hoverKeyItem_) {
        return;
    }
    if (validIndex(hoverKeyItem_)) {
        const int left = hoverKeyItem_;
        // hoverKeyItem_ is cleared before the hook runs. A hover position made stale by a rebuild
        // gets no leave call.
        hoverKeyItem_ = -1;
        hoverLeftKey(left);
    }
    hoverKeyItem_ = index;
    if (validIndex(index)) {
        hoverEnteredKey(index);
    }
}
