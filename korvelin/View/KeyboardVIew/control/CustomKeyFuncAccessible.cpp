/*
 * Presents the custom-key function picker as an accessible list whose items are per-cell
 * interfaces, made lazily and registered with Qt's accessibility cache. The list keeps the
 * registered ids by cell index, creates each one on first request and deletes them all when it is
 * destroyed. Each cell keeps a guarded pointer back to the picker and asks it for its name, area,
 * state and press action on every query. reportCustomKeyFuncFocus goes through the list interface,
 * so the focus event carries the same registered cell object the client already holds.
 */
#include "View/KeyboardVIew/control/CustomKeyFuncAccessible.h"

#include <mutex>

#include "View/KeyboardVIew/control/CustomKeyFuncView.h"

namespace {

// Only picker objects get an interface here. Returning nullptr for any other object lets other
// factories answer.
QAccessibleInterface* pickerFactory(const QString&, QObject* object) {
    if (auto* picker = qobject_cast<CustomKeyFuncView*>(object)) {
        return new CustomKeyFuncAccessible(picker);
    }
    return nullptr;
}

}  // namespace

void installCustomKeyFuncAccessible() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(pickerFactory); });
}

void reportCustomKeyFuncFocus(CustomKeyFuncView& picker, int index) {
    // Nothing is done while no assistive client is listening, so no cell interfaces get built for
    // nothing.
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&picker);
    // child() creates and registers the cell interface if it does not exist yet. An index outside
    // the cells yields none, and no event is sent.
    if (QAccessibleInterface* cell = list != nullptr ? list->child(index) : nullptr) {
        QAccessibleEvent focusEvent(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&focusEvent);
    }
}

// ---- The picker ----

CustomKeyFuncAccessible::CustomKeyFuncAccessible(CustomKeyFuncView* picker)
    : QAccessibleWidget(picker, QAccessible::List) {}

// The list registered these cell interfaces itself, so it deletes them here. An id of 0 marks a
// position that was never made.
CustomKeyFuncAccessible::~CustomKeyFuncAccessible() {
    for (QAccessible::Id id : cellIds_) {
        if (id != 0) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }
}

CustomKeyFuncView* CustomKeyFuncAccessible::picker() const {
    return static_cast<CustomKeyFuncView*>(widget());
}

int CustomKeyFuncAccessible::childCount() const { return picker()->cellCount(); }

QAccessibleInterface* CustomKeyFuncAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    // The cell count is read on every call, and the vector only grows, so ids already made keep
    // their positions.
    if (cellIds_.size() < static_cast<std::size_t>(childCount())) {
        cellIds_.resize(static_cast<std::size_t>(childCount()), 0);
    }
    QAccessible::Id& id = cellIds_[static_cast<std::size_t>(index)];
    if (id == 0) {
        // After registration the interface is kept under the returned id, so later calls for the
        // same index return the same object.
        id = QAccessible::registerAccessibleInterface(new CustomKeyFuncCellAccessible(picker(), index));
    }
    return QAccessible::accessibleInterface(id);
}

int CustomKeyFuncAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (std::size_t i = 0; i < cellIds_.size(); ++i) {
        // Only cells that were already made can be found, so a cell never requested gives -1.
        if (cellIds_[i] != 0 && QAccessible::accessibleInterface(cellIds_[i]) == child) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QAccessibleInterface* CustomKeyFuncAccessible::childAt(int x, int y) const {
    // x and y are screen coordinates, so they are mapped into the picker before hit-testing.
    // Points in the gaps between cells give no child.
    const int index = picker()->cellIndexAt(QPointF(picker()->mapFromGlobal(QPoint(x, y))));
    return index >= 0 ? child(index) : nullptr;
}

QAccessibleInterface* CustomKeyFuncAccessible::focusChild() const {
    // A cell counts as focused only while the picker itself has focus and its cursor lies on a
    // cell.
    if (!picker()->hasFocus() || picker()->keyCursor() < 0) {
        return nullptr;
    }
    return child(picker()->keyCursor());
}

// ---- A cell ----

CustomKeyFuncCellAccessible::CustomKeyFuncCellAccessible(CustomKeyFuncView* picker, int index)
    : picker_(picker), index_(index) {}

bool CustomKeyFuncCellAccessible::isValid() const {
    // The index comes from child(), so it is never negative. The cell turns invalid once the
    // picker is destroyed, which nulls the QPointer, or once the picker has fewer cells.
    return picker_ != nullptr && index_ < picker_->cellCount();
}

QWindow* CustomKeyFuncCellAccessible::window() const {
    return picker_ != nullptr ? picker_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* CustomKeyFuncCellAccessible::parent() const {
    return picker_ != nullptr ? QAccessible::queryAccessibleInterface(picker_.data()) : nullptr;
}

QString CustomKeyFuncCellAccessible::text(QAccessible::Text t) const {
    // Only Name carries text, for example "<name>, <description>" for a key that has a tooltip.
    if (!isValid() || t != QAccessible::Name) {
        return {};
    }
    return picker_->cellAccessibleText(index_);
}

QRect CustomKeyFuncCellAccessible::rect() const {
    if (!isValid()) {
        return {};
    }
    // keyRectInView is in picker coordinates, so the top-left is mapped to screen coordinates and
    // the size is kept.
    const QRect area = picker_->keyRectInView(index_).toRect();
    return QRect(picker_->mapToGlobal(area.topLeft()), area.size());
}

QAccessible::State CustomKeyFuncCellAccessible::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.selectable = true;
    state.focusable = true;
    // Selected follows the marked cell, which can differ from the keyboard cursor reported as
    // focused.
    state.selected = picker_->selectedIndex() == index_;
    state.focused = picker_->hasFocus() && picker_->keyCursor() == index_;
    state.invisible = !picker_->isVisible();
    state.disabled = !picker_->isEnabled();
    return state;
}

void* CustomKeyFuncCellAccessible::interface_cast(QAccessible::InterfaceType type) {
    // Only the action interface is offered. object() is nullptr because a cell is not a QObject.
    if (type == QAccessible::ActionInterface) {
        return static_cast<QAccessibleActionInterface*>(this);
    }
    return nullptr;
}

QStringList CustomKeyFuncCellAccessible::actionNames() const {
    return {QAccessibleActionInterface::pressAction()};
}

void CustomKeyFuncCellAccessible::doAction(const QString& actionName) {
    if (isValid() && actionName == QAccessibleActionInterface::pressAction()) {
        // pressCell moves the cursor and posts the same notification that a click does.
        picker_->pressCell(index_);
    }
}
