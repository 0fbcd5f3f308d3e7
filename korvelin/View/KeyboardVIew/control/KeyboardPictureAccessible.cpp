/*
 * Presents a KeyboardPicture to Qt accessibility as a list of key items. A factory, installed once
 * per process, gives each KeyboardPicture a KeyboardPictureAccessible. That interface makes a
 * KeyboardKeyAccessible the first time a key is asked for, registers it with QAccessible and keeps
 * its id, so later requests return the same item until the list interface is destroyed. The report
 * functions reach a key item through the picture's interface and post events for it, while key
 * items read all their data from the picture on every call.
 */
#include "View/KeyboardVIew/control/KeyboardPictureAccessible.h"

#include <mutex>

#include "View/KeyboardVIew/control/KeyboardPicture.h"

namespace {

// The class name is ignored; any object that is not a KeyboardPicture gets nullptr and is left to
// other factories.
QAccessibleInterface* pictureFactory(const QString&, QObject* object) {
    if (auto* picture = qobject_cast<KeyboardPicture*>(object)) {
        return new KeyboardPictureAccessible(picture);
    }
    return nullptr;
}

// Goes through Qt's interface for the picture, so the key item comes from the same list interface
// and its kept ids. The result is nullptr when there is no interface or the index is outside the
// keys.
QAccessibleInterface* keyInterface(KeyboardPicture& picture, int layoutIndex) {
    QAccessibleInterface* pictureInterface = QAccessible::queryAccessibleInterface(&picture);
    return pictureInterface != nullptr ? pictureInterface->child(layoutIndex) : nullptr;
}

}  // namespace

void installKeyboardPictureAccessible() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(pictureFactory); });
}

void reportKeyboardPictureKey(KeyboardPicture& picture, int layoutIndex) {
    QAccessibleInterface* key = keyInterface(picture, layoutIndex);
    if (key == nullptr) {
        return;
    }
    // The state passed names the fields that changed, not their new values; clients read the new
    // values from state().
    QAccessible::State changed;
    changed.selected = true;
    changed.checked = true;
    QAccessibleStateChangeEvent stateEvent(key, changed);
    QAccessible::updateAccessibility(&stateEvent);
    QAccessibleEvent nameEvent(key, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameEvent);
}

void reportKeyboardPictureFocus(KeyboardPicture& picture, int layoutIndex) {
    if (QAccessibleInterface* key = keyInterface(picture, layoutIndex)) {
        QAccessibleEvent focusEvent(key, QAccessible::Focus);
        QAccessible::updateAccessibility(&focusEvent);
    }
}

// ---- The picture ----

KeyboardPictureAccessible::KeyboardPictureAccessible(KeyboardPicture* picture)
    : QAccessibleWidget(picture, QAccessible::List) {}

// Only slots holding a registered item are deleted; 0 means that key's item was never made.
KeyboardPictureAccessible::~KeyboardPictureAccessible() {
    for (QAccessible::Id id : keyIds_) {
        if (id != 0) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }
}

KeyboardPicture* KeyboardPictureAccessible::picture() const {
    return static_cast<KeyboardPicture*>(widget());
}

int KeyboardPictureAccessible::childCount() const { return picture()->keyCount(); }

// Example: with 104 keys, the first child(5) grows keyIds_ to 104 zeros, registers slot 5 and
// returns that item, and the next child(5) returns the same item. keyIds_ never shrinks, but
// indexes at or beyond the current key count are refused here.
QAccessibleInterface* KeyboardPictureAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    if (keyIds_.size() < static_cast<std::size_t>(childCount())) {
        keyIds_.resize(static_cast<std::size_t>(childCount()), 0);
    }
    QAccessible::Id& id = keyIds_[static_cast<std::size_t>(index)];
    if (id == 0) {
        id = QAccessible::registerAccessibleInterface(new KeyboardKeyAccessible(picture(), index));
    }
    return QAccessible::accessibleInterface(id);
}

// Searches only items already made, so an item of another picture or of a key never requested
// gives -1.
int KeyboardPictureAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (std::size_t i = 0; i < keyIds_.size(); ++i) {
        if (keyIds_[i] != 0 && QAccessible::accessibleInterface(keyIds_[i]) == child) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// x and y are screen coordinates. Between keys keyIndexAt gives a negative index, and no item is
// returned.
QAccessibleInterface* KeyboardPictureAccessible::childAt(int x, int y) const {
    const QPoint local = picture()->mapFromGlobal(QPoint(x, y));
    const int index = picture()->keyIndexAt(QPointF(local));
    return index >= 0 ? child(index) : nullptr;
}

// There is no focused item unless the picture has keyboard focus and a key cursor; a negative
// cursor means none.
QAccessibleInterface* KeyboardPictureAccessible::focusChild() const {
    if (!picture()->hasFocus() || picture()->keyCursor() < 0) {
        return nullptr;
    }
    return child(picture()->keyCursor());
}

// ---- A key ----

KeyboardKeyAccessible::KeyboardKeyAccessible(KeyboardPicture* picture, int layoutIndex)
    : picture_(picture), layoutIndex_(layoutIndex) {}

// picture_ turns null when the picture is destroyed, and the index check covers a picture that now
// has fewer keys.
bool KeyboardKeyAccessible::isValid() const {
    return picture_ != nullptr && layoutIndex_ < picture_->keyCount();
}

QWindow* KeyboardKeyAccessible::window() const {
    return picture_ != nullptr ? picture_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* KeyboardKeyAccessible::parent() const {
    return picture_ != nullptr ? QAccessible::queryAccessibleInterface(picture_.data()) : nullptr;
}

QString KeyboardKeyAccessible::text(QAccessible::Text t) const {
    if (!isValid() || t != QAccessible::Name) {
        return {};
    }
    return picture_->keyAccessibleText(layoutIndex_);
}

// The key rectangle is in picture coordinates: its top-left is mapped to the screen and its size
// is kept.
QRect KeyboardKeyAccessible::rect() const {
    if (!isValid()) {
        return {};
    }
    const QRect area = picture_->keyRectInView(layoutIndex_).toRect();
    return QRect(picture_->mapToGlobal(area.topLeft()), area.size());
}

QAccessible::State KeyboardKeyAccessible::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.selectable = true;
    state.focusable = true;
    state.checkable = true;
    state.selected = picture_->keySelected(layoutIndex_);
    state.checked = picture_->keyMarked(layoutIndex_);
    state.focused = picture_->hasFocus() && picture_->keyCursor() == layoutIndex_;
    state.invisible = !picture_->isVisible();
    state.disabled = !picture_->isEnabled();
    return state;
}

void* KeyboardKeyAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ActionInterface) {
        return static_cast<QAccessibleActionInterface*>(this);
    }
    return nullptr;
}

QStringList KeyboardKeyAccessible::actionNames() const {
    return {QAccessibleActionInterface::pressAction()};
}

void KeyboardKeyAccessible::doAction(const QString& actionName) {
    if (isValid() && actionName == QAccessibleActionInterface::pressAction()) {
        picture_->pressKey(layoutIndex_);
    }
}
