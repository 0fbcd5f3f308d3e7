#include "View/KeyboardVIew/control/CustomKeyFuncView.h"

#include <QPainter>

#include "View/KeyboardVIew/control/KeyFuncView.h"

namespace {
const QColor kPickerBackground(38, 40, 46);
const QColor kPickerEdge(60, 63, 71);
constexpr qreal kCornerRadius = 8.0;
constexpr qreal kPanelMargin = 8.0;
}  // namespace

CustomKeyFuncView::CustomKeyFuncView(QWidget* parent, NotificationCenter* center)
    : QWidget(parent), customkey_array_(buildCustomKeyFuncList()) {
    setObjectName(QStringLiteral("CustomKeyFuncView"));
    setFixedSize(static_cast<int>(kCustomKeyFuncViewWidth), static_cast<int>(kCustomKeyFuncViewHeight));
    for (const keyFunc& key : customkey_array_) {
        auto* view = new KeyFuncView(QString::fromStdString(key.keyname),
                                     QString::fromStdString(key.key_icon), key.key_code, this,
                                     center);
        view->setGeometry(keyRectInView(key.index).toRect());
        cells_.append(view);
    }
}

QRectF CustomKeyFuncView::keyRectInView(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= customkey_array_.size()) {
        return {};
    }
    const KeyRect& r = customkey_array_[static_cast<std::size_t>(index)].rect;
    return QRectF(r.x, kCustomKeyFuncViewHeight - r.y - r.height, r.width, r.height);
}

KeyFuncView* CustomKeyFuncView::cell(int index) const {
    return index >= 0 && index < cells_.size() ? cells_[index].data() : nullptr;
}

void CustomKeyFuncView::clearSelection() {
    for (const auto& view : cells_) {
        view->setSelect(false);
    }
}

bool CustomKeyFuncView::selectKeyCode(int keyCode) {
    for (const auto& view : cells_) {
        if (view->key_code() == keyCode) {
            view->setSelect(true);
            return true;
        }
    }
    return false;
}

int CustomKeyFuncView::selectedIndex() const {
    for (int i = 0; i < cells_.size(); ++i) {
        if (cells_[i]->isSelect()) {
            return i;
        }
    }
    return -1;
}

void CustomKeyFuncView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kPickerEdge, 1.0));
    painter.setBrush(kPickerBackground);
    // The panel covers the keys only: the rows above them are left to whatever lies behind.
    QRectF keys;
    for (int i = 0; i < cells_.size(); ++i) {
        keys = keys.united(keyRectInView(i));
    }
    const QRectF panel = keys.adjusted(-kPanelMargin, -kPanelMargin, kPanelMargin, kPanelMargin)
                             .intersected(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.drawRoundedRect(panel, kCornerRadius, kCornerRadius);
}
