#pragma once

#include <QRect>
#include <QWidget>

// Tells assistive technology that the key at `area` of `owner` changed its state or what it
// shows (does nothing unless an assistive client listens or `owner` is no keyboard picture).
void keyItemChanged(QWidget* owner, const QRect& area);

// One key of a picture that a single widget paints: the item is no widget of its own. It holds
// the key's area in that widget (the owner) and the key's state; a change of state repaints
// the key's area only. Items belong to their owner, die with it and are remade when it rebuilds
// its keys (pointers to them are good until then).
class KeyItem {
public:
    // The widget that paints the item.
    QWidget* owner() const { return owner_; }
    // The key's area in the owner, in widget coordinates (top-left origin, whole pixels).
    QRect geometry() const { return geometry_; }

protected:
    // `owner`: not null; it outlives the item.
    KeyItem(QWidget* owner, const QRect& geometry) : owner_(owner), geometry_(geometry) {}

    // Schedules a repaint of the key's area in the owner and reports the change.
    void update() const {
        owner_->update(geometry_);
        keyItemChanged(owner_, geometry_);
    }

    // Sets `flag` and repaints the key when the value changes.
    void setFlag(bool& flag, bool on) {
        if (flag != on) {
            flag = on;
            update();
        }
    }

private:
    QWidget* owner_;
    QRect geometry_;
};
