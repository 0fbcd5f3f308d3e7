#pragma once

#include <QAccessibleWidget>
#include <QPointer>

#include <vector>

class KeyboardPicture;

// A keyboard picture as assistive technology sees it: a list whose items are the picture's
// keys, in layout order. An item is named by KeyboardPicture::keyAccessibleText (the key and
// what it does or shows, in the current language) and carries the states selected (the chosen
// key), checked (the key's mark) and focused (the key cursor while the picture has the focus).
class KeyboardPictureAccessible : public QAccessibleWidget {
public:
    explicit KeyboardPictureAccessible(KeyboardPicture* picture);
    ~KeyboardPictureAccessible() override;
    KeyboardPictureAccessible(const KeyboardPictureAccessible&) = delete;
    KeyboardPictureAccessible& operator=(const KeyboardPictureAccessible&) = delete;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    KeyboardPicture* picture() const;
    // Items made so far, by layout index (0: not made); registered with QAccessible, which
    // hands out the same item for a key until this interface goes.
    mutable std::vector<QAccessible::Id> keyIds_;
};

// One key of a keyboard picture (see KeyboardPictureAccessible). Valid while the picture lives
// and has the key.
class KeyboardKeyAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    KeyboardKeyAccessible(KeyboardPicture* picture, int layoutIndex);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // The press action moves the key cursor there and activates the key as Enter does.
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int layoutIndex() const { return layoutIndex_; }

private:
    QPointer<KeyboardPicture> picture_;
    int layoutIndex_;
};

// Registers the factory that gives every KeyboardPicture its interface (once per process).
void installKeyboardPictureAccessible();
// Tell assistive clients that a key's state and name changed / that it has the focus now.
void reportKeyboardPictureKey(KeyboardPicture& picture, int layoutIndex);
void reportKeyboardPictureFocus(KeyboardPicture& picture, int layoutIndex);
