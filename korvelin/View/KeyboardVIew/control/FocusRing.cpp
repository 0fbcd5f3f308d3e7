/*
 * Keeps a ring round the focus widget by following QApplication::focusChanged. follow moves the
 * event filter from the old focus widget to the new one and hides the old window's overlay. place
 * then sizes a per-window RingOverlay to the widget's rectangle, or to its focusRingArea property,
 * grown by kMargin. The filter re-runs place on move, resize, show, hide and reparent. Overlays
 * are made lazily and kept in a map keyed by window, and the destructor deletes those still alive.
 */
#include "View/KeyboardVIew/control/FocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPen>

#include "View/KeyboardVIew/control/Palette.h"

namespace {

// The ring itself: paints the two lines along its edge and nothing inside.
class RingOverlay : public QWidget {
public:
    explicit RingOverlay(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("focus_ring"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setBrush(Qt::NoBrush);
        // Each 2 px stroke is centred on its path: the outer one 1 px in from the edge, the inner
        // one 3 px in, so the two lines sit side by side. For an overlay 100 wide, the outer
        // rectangle runs from 1 to 99 and the inner from 3 to 97.
        constexpr qreal half = FocusRing::kLineWidth / 2.0;
        const QRectF area = QRectF(rect());
        painter.setPen(QPen(palette::focusRing(), FocusRing::kLineWidth));
        painter.drawRect(area.adjusted(half, half, -half, -half));
        painter.setPen(QPen(palette::focusRingInner(), FocusRing::kLineWidth));
        painter.drawRect(area.adjusted(3 * half, 3 * half, -3 * half, -3 * half));
    }
};

}  // namespace

FocusRing::FocusRing(QObject* parent) : QObject(parent) {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    follow(QApplication::focusWidget());
}

FocusRing::~FocusRing() {
    for (auto& [window, overlay] : overlays_) {
        delete overlay.data();
    }
}

QWidget* FocusRing::overlay() const {
    if (target_ == nullptr) {
        return nullptr;
    }
    // The overlay is returned only while it is shown, so a hidden target reads as nothing ringed.
    const auto found = overlays_.find(target_->window());
    return found != overlays_.end() && found->second != nullptr && found->second->isVisible()
               ? found->second.data()
               : nullptr;
}

void FocusRing::follow(QWidget* focus) {
    if (target_ != nullptr) {
        target_->removeEventFilter(this);
        if (const auto found = overlays_.find(target_->window()); found != overlays_.end()) {
            if (found->second != nullptr) {
                found->second->hide();
            }
        }
    }
    target_ = focus;
    // Top-level windows are not ringed; clearing target_ makes place and overlay do nothing until
    // the next focus change.
    if (focus == nullptr || focus->isWindow()) {
        target_ = nullptr;
        return;
    }
    focus->installEventFilter(this);
    place();
}

void FocusRing::place() {
    if (target_ == nullptr) {
        return;
    }
    QWidget* window = target_->window();
    QPointer<QWidget>& overlay = overlays_[window];
    // A null entry is either new or its overlay was destroyed, so a fresh overlay is made in that
    // window.
    if (overlay == nullptr) {
        overlay = new RingOverlay(window);
    }
    if (!target_->isVisible()) {
        overlay->hide();
        return;
    }
    const QVariant area = target_->property(kAreaProperty);
    // A missing, non-rectangle or invalid property falls back to the widget's whole rectangle.
    const QRect local = area.canConvert<QRect>() && area.toRect().isValid() ? area.toRect()
                                                                            : target_->rect();
    const QPoint topLeft = target_->mapTo(window, local.topLeft());
    // A 40 x 20 area at (10, 10) in the window gives an overlay at (6, 6), 48 x 28.
    overlay->setGeometry(QRect(topLeft, local.size()).adjusted(-kMargin, -kMargin, kMargin, kMargin));
    overlay->show();
    overlay->raise();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange: place(); break;
        default: break;
        }
    }
    // The event always goes on unchanged; the filter only watches it.
    return QObject::eventFilter(watched, event);
}
