#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QWidget>

#include <vector>

#include "Catalogue/KeyListBuilder.h"
#include "View/KeyboardVIew/control/SelectKeyView.h"

class QPainter;

// Base of the keyboard pictures (the key page's KeyboardView, the lighting pictures): ONE widget
// that paints the keyboard image and all of its keys. Keys are lightweight items (KeyItem), never
// widgets; a change of an item repaints that key's area only.
//
// It holds the picture's image, its key list (KeyData: rectangles in points, origin at the
// picture's bottom-left, as built by Catalogue/KeyListBuilder.h) and its selection layer: one
// SelectKeyView per key, over the image (hover outline, dashed check mark).
//
// Painting (paintEvent), limited to the keys that meet the area being repainted:
//   1. keyFillColor(i) fills key i's area        - under the image; the image's key areas are
//                                                   transparent, so the fills show through;
//   2. the image, at the widget's origin;
//   3. paintKeyOverlay(painter, i) for key i      - over the image.
//
// Mouse: with hover tracking on (setHoverTracking) and the picture built (isEvent), every mouse
// move, with or without a button held, keeps hoverKeyItem() on the first key under the pointer
// (-1 on the margins between keys and outside them). A change is reported as hoverLeftKey (the
// old key, with hoverKeyItem() already -1) and then hoverEnteredKey (the new key, with
// hoverKeyItem() already on it). Leaving the widget, presses, releases and drags are left to the
// subclasses. With tracking off this class handles no mouse event (they go on to the parent).
//
// Building a picture on this base:
//   - build: call buildPicture(type, image, keys), then make the subclass's items under the
//     image, one per key in list order, each with owner `this` and geometry keyGeometry(i), so
//     that a change of an item repaints just its key;
//   - keyFillColor(i): the colour of key i's item (for example KeyView::backgroundColor, or a
//     key's lighting colour); keep the default for no fill;
//   - marks: selectKeyView(i)->setKeyCheck / setKeyHover; the default paintKeyOverlay draws
//     them. Override paintKeyOverlay for other marks;
//   - state outside the items that changes the look: updateKey(i), or update() for all;
//   - more drawing over everything (a selection band): override paintEvent, call this one
//     first, then paint;
//   - mouse: setHoverTracking(true) in the constructor for a hovered key; for drags, handle
//     moves with a button held in an own mouseMoveEvent and pass the others to this one;
//   - keyboard: activateKey(i) is what Enter or Space does on the key cursor;
//   - assistive technology: keyStateText(i) says what key i does or shows.
//
// Keyboard: the picture takes the focus (Tab or a click). While it has it, a key cursor (ringed
// in the focus colours) sits on a key: on focus it starts on selectKeyItem(), else on the key
// it had, else on the first key. Left and Right move it to the neighbour in the same row, Up and
// Down to the key of the row above or below whose centre is nearest; gaps between keys are
// crossed, the edges stop it. Enter and Space call activateKey(keyCursor()).
//
// Every key is an accessible item of the picture (KeyboardPictureAccessible) named by
// keyAccessibleText(i); a change of a key's state or text is reported to assistive clients.
class KeyboardPicture : public QWidget {
    Q_OBJECT

public:
    explicit KeyboardPicture(QWidget* parent = nullptr);

    // The type given at the last build (the key page builds with 1); 0 before.
    int keyboardType() const { return keyboardType_; }
    int deviceType() const { return 0; }
    // Layout index of the key under the mouse and of the last chosen key; -1 for none. Both
    // survive a rebuild.
    int hoverKeyItem() const { return hoverKeyItem_; }
    int selectKeyItem() const { return selectKeyItem_; }
    // Mouse handling is active: false until the first build, then true.
    bool isEvent() const { return isEvent_; }
    // True once an image has been set by a build.
    bool bCreateImageView() const { return bCreateImageView_; }
    const QPixmap& kbImage() const { return image_; }
    // A picture's meaning of custom mode is its own (see the subclass); false at first.
    bool customMode() const { return customMode_; }
    void setCustomMode(bool on) { customMode_ = on; }

    // The key list. The under-image items (kbKeyArrayHover) and the selection items and
    // assignment texts (kbKeyArraySelect) both follow this one list, position for position.
    const std::vector<KeyData>& kbKeyArrayHover() const { return keys_; }
    const std::vector<KeyData>& kbKeyArraySelect() const { return keys_; }
    int keyCount() const { return static_cast<int>(keys_.size()); }

    // The key's selection item; nullptr for a position outside the list.
    SelectKeyView* selectKeyView(int layoutIndex);
    const SelectKeyView* selectKeyView(int layoutIndex) const;

    // Layout index of the first key, in list order, containing `point` (widget coordinates,
    // top-left origin); -1 when the point lies in no key (on a margin between keys, outside).
    int keyIndexAt(QPointF point) const;
    // A key's area in widget coordinates (top-left origin); empty outside the list.
    QRectF keyRectInView(int layoutIndex) const;

    // ---- Keyboard use ----
    // The key the arrows move and Enter activates; -1 for none.
    int keyCursor() const { return keyCursor_; }
    // Moves the key cursor (an index outside the list: none), repaints both keys and reports
    // the new one as focused to assistive clients while the picture has the focus.
    void setKeyCursor(int layoutIndex);
    // The key an arrow key (Qt::Key_Left, _Right, _Up, _Down) leads to from `from`; `from`
    // itself at an edge, -1 for an index outside the list or another key.
    int keyToward(int from, int arrowKey) const;
    // Moves the key cursor to the key and does what Enter does there (nothing outside the list).
    void pressKey(int layoutIndex);
    // Shows the key the user looked for: moves the key cursor there and gives the picture the
    // focus. Subclasses also choose or mark it. Nothing outside the list.
    virtual void findKey(int layoutIndex);

    // ---- Assistive technology ----
    // The key's name as people read it (its full name in the current name map, else its
    // standard name); empty outside the list.
    QString keyDisplayName(int layoutIndex) const;
    // What the key does or shows now, in the current language; empty when there is nothing to
    // add to its name. Default: nothing.
    virtual QString keyStateText(int layoutIndex) const;
    // The key's accessible name: "name, state" (just the name without a state text).
    QString keyAccessibleText(int layoutIndex) const;
    // The key is the chosen one (selectKeyItem) / carries the check mark.
    bool keySelected(int layoutIndex) const {
        return validIndex(layoutIndex) && layoutIndex == selectKeyItem_;
    }
    bool keyMarked(int layoutIndex) const;

protected:
    // Replaces the image, the key list and the selection items (all unmarked) and repaints the
    // whole picture; the widget takes the image's size (a null image keeps the size). Sets the
    // type and isEvent; hoverKeyItem and selectKeyItem are kept as they are.
    void buildPicture(int type, const QPixmap& image, const std::vector<KeyData>& keys);

    bool validIndex(int layoutIndex) const { return layoutIndex >= 0 && layoutIndex < keyCount(); }
    // The area of key `layoutIndex`'s items: keyRectInView in whole pixels.
    QRect keyGeometry(int layoutIndex) const { return keyRectInView(layoutIndex).toRect(); }
    // The list for subclasses that change the keys' texts.
    std::vector<KeyData>& keyList() { return keys_; }
    // Set the fields without any hook or repaint (a new selected key is reported to assistive
    // clients).
    void setHoverKeyItem(int layoutIndex) { hoverKeyItem_ = layoutIndex; }
    void setSelectKeyItem(int layoutIndex);
    // Turns hover tracking (and Qt's mouse tracking) on or off; off at first.
    void setHoverTracking(bool on);

    // Schedules a repaint of one key's area (nothing outside the list).
    void updateKey(int layoutIndex);

    // --- Hooks -------------------------------------------------------------------------------
    // Colour of key `layoutIndex`'s area under the image. An invalid QColor (the default)
    // leaves the area unpainted.
    virtual QColor keyFillColor(int layoutIndex) const;
    // Paints over the image on key `layoutIndex`, inside keyGeometry(layoutIndex); leaves the
    // painter's state as it found it. Default: the key's selection item (SelectKeyView::paint).
    virtual void paintKeyOverlay(QPainter& painter, int layoutIndex) const;
    // Hover tracking moved off / onto a key (see the class comment). Default: nothing.
    virtual void hoverLeftKey(int layoutIndex);
    virtual void hoverEnteredKey(int layoutIndex);
    // Enter or Space on the key cursor (a key of the list). Default: nothing.
    virtual void activateKey(int layoutIndex);
    // Tells assistive clients that key `layoutIndex` changed its state and text.
    void reportKeyChanged(int layoutIndex);

    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPixmap image_;
    std::vector<KeyData> keys_;
    std::vector<SelectKeyView> selectViews_;
    int keyboardType_ = 0;
    int hoverKeyItem_ = -1;
    int selectKeyItem_ = -1;
    int keyCursor_ = -1;
    bool isEvent_ = false;
    bool bCreateImageView_ = false;
    bool customMode_ = false;
    bool hoverTracking_ = false;
};
