#pragma once

#include <QPixmap>
#include <QPointF>
#include <QString>

#include <functional>
#include <vector>

#include "Catalogue/KeyListBuilder.h"
#include "View/KeyboardVIew/control/KeyView.h"
#include "View/KeyboardVIew/control/KeyboardPicture.h"

class NotificationCenter;

// The key picture of the key page: the keyboard image with one KeyView per key beneath it
// (showing through the image's transparent key areas) and the selection layer above it. It
// follows the mouse over the keys and posts, on its notification centre:
//   "ShowKeyboardToolTipWnd" when the key under the mouse changes (show or hide request);
//   "keyboardKeyAction" (the key's standard name) when a press and release both land on the
//   selected key.
// Key rectangles are in points with the origin at the picture's bottom-left corner; the
// widget is as large as the image.
class KeyboardView : public KeyboardPicture {
    Q_OBJECT

public:
    // `center`: where notifications go (nullptr: the default centre).
    KeyboardView(int type, const QPixmap& kb_image, const std::vector<KeyData>& keyArray,
                 QWidget* parent = nullptr, NotificationCenter* center = nullptr);

    // Removes every key item and the image, then builds the picture again from the list.
    // The hovered and selected keys are kept.
    void build(int type, const QPixmap& kb_image, const std::vector<KeyData>& keyArray);

    // Every key gets its default assignment text (current name map full name) and loses its
    // assignment mark.
    void resetKeyMacro();
    // One key's assignment text and mark; an index outside the list does nothing.
    void setKeyMacro(int layoutIndex, const QString& text, bool macroState);

    // The key's assignment text; empty for an index outside the list.
    QString keyMacro(int layoutIndex) const;

    // What a key does, for assistive technology: given the layout index, the assignment in the
    // current language ("sends Left Control", "disabled"), empty for the key's own function.
    using KeyDescriber = std::function<QString(int layoutIndex)>;
    // Without a describer a key with an assignment mark "sends" its assignment text.
    void setKeyDescriber(KeyDescriber describer) { describer_ = std::move(describer); }
    QString keyStateText(int layoutIndex) const override;
    // The key becomes the selected one (no menu opens).
    void findKey(int layoutIndex) override;
    // The key's item under the image; nullptr for an index outside the list. Good until the
    // next build.
    KeyView* keyView(int layoutIndex);
    const KeyView* keyView(int layoutIndex) const;

protected:
    // Enter or Space: the key becomes the selected one and posts "keyboardKeyAction", as a click.
    void activateKey(int layoutIndex) override;
    QColor keyFillColor(int layoutIndex) const override;
    // The base marks, then a ring (light blue outside, dark inside) round the selected key.
    void paintKeyOverlay(QPainter& painter, int layoutIndex) const override;
    void hoverLeftKey(int layoutIndex) override;
    void hoverEnteredKey(int layoutIndex) override;
    void enterEvent(QEnterEvent* event) override;
    // Hides the tool-tip; the hovered key loses its marks (and its check mark too unless in
    // custom mode).
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void postHideToolTip();
    void postShowToolTip(int index);

    NotificationCenter* center_;
    std::vector<KeyView> keyViews_;
    KeyDescriber describer_;
};
