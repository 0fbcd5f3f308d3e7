#pragma once

#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QLabel>
#include <QWidget>

#include <vector>

#include "View/KeyboardVIew/Layout/KeyListBuilder.h"
#include "View/KeyboardVIew/control/KeyView.h"
#include "View/KeyboardVIew/control/SelectKeyView.h"

class NotificationCenter;

// A key picture: the keyboard image with one KeyView per key beneath it (showing through the
// image's transparent key areas) and one SelectKeyView per key above it. It follows the mouse
// over the keys and posts, on its notification centre:
//   "ShowKeyboardToolTipWnd" when the key under the mouse changes (show or hide request);
//   "keyboardKeyAction" (the key's standard name) when a press and release both land on the
//   selected key.
// Key rectangles are in points with the origin at the picture's bottom-left corner; the
// widget is as large as the image.
class KeyboardView : public QWidget {
    Q_OBJECT

public:
    // Object name of the image view (the image view's tag).
    static constexpr int kImageViewTag = 200;

    // `center`: where notifications go (nullptr: the default centre).
    KeyboardView(int type, const QPixmap& kb_image, const std::vector<KeyData>& keyArray,
                 QWidget* parent = nullptr, NotificationCenter* center = nullptr);

    // Removes every key view and the image view, then builds the picture again from the list.
    // The hovered and selected keys are kept.
    void build(int type, const QPixmap& kb_image, const std::vector<KeyData>& keyArray);

    // Every key gets its default assignment text (current name map full name) and loses its
    // assignment mark.
    void resetKeyMacro();
    // One key's assignment text and mark; an index outside the list does nothing.
    void setKeyMacro(int layoutIndex, const QString& text, bool macroState);

    int keyboardType() const { return keyboardType_; }
    int deviceType() const { return 0; }
    int hoverKeyItem() const { return hoverKeyItem_; }
    int selectKeyItem() const { return selectKeyItem_; }
    bool isEvent() const { return isEvent_; }
    bool bCreateImageView() const { return imageView_ != nullptr; }
    // When true, leaving the picture keeps the hovered key's check mark.
    bool customMode() const { return customMode_; }
    void setCustomMode(bool on) { customMode_ = on; }

    const std::vector<KeyData>& kbKeyArrayHover() const { return kbKeyArrayHover_; }
    const std::vector<KeyData>& kbKeyArraySelect() const { return kbKeyArraySelect_; }
    // The key's assignment text; empty for an index outside the list.
    QString keyMacro(int layoutIndex) const;
    // The key's views; nullptr for an index outside the list.
    KeyView* keyView(int layoutIndex) const;
    SelectKeyView* selectKeyView(int layoutIndex) const;

    // Layout index of the first key containing `point` (widget coordinates, top-left origin);
    // -1 when the point lies in no key (for example on the margin between two keys).
    int keyIndexAt(QPointF point) const;
    // A key's area in widget coordinates (top-left origin).
    QRectF keyRectInView(int layoutIndex) const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void clearViews();
    void setHoverKey(int index);
    void postHideToolTip();
    void postShowToolTip(int index);
    bool validIndex(int index) const;

    NotificationCenter* center_;
    std::vector<KeyData> kbKeyArrayHover_;
    std::vector<KeyData> kbKeyArraySelect_;
    QList<QPointer<KeyView>> keyViews_;
    QList<QPointer<SelectKeyView>> selectViews_;
    QPointer<QLabel> imageView_;
    int keyboardType_ = 0;
    int hoverKeyItem_ = -1;
    int selectKeyItem_ = -1;
    bool isEvent_ = false;
    bool customMode_ = false;
};
