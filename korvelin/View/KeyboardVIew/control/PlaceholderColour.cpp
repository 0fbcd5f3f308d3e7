#include "View/KeyboardVIew/control/PlaceholderColour.h"

#include <QEvent>
#include <QLineEdit>
#include <QPalette>

namespace {

// Sets the colour again whenever a polish or a palette change of the field it watches may have
// replaced it (it is the field's child).
class PlaceholderKeeper : public QObject {
public:
    PlaceholderKeeper(QLineEdit* field, const QColor& colour) : QObject(field), colour_(colour) {
        apply(field);
        field->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
        case QEvent::Show: apply(static_cast<QLineEdit*>(watched)); break;
        default: break;
        }
        return false;
    }

private:
    void apply(QLineEdit* field) const {
        QPalette shades = field->palette();
        if (shades.color(QPalette::Active, QPalette::PlaceholderText) == colour_ &&
            shades.color(QPalette::Disabled, QPalette::PlaceholderText) == colour_) {
            return;
        }
        shades.setColor(QPalette::PlaceholderText, colour_);
        field->setPalette(shades);
    }

    QColor colour_;
};

}  // namespace

void keepPlaceholderColour(QLineEdit* field, const QColor& colour) {
    new PlaceholderKeeper(field, colour);
}
