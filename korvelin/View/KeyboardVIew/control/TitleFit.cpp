#include "View/KeyboardVIew/control/TitleFit.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

// Steps the point size goes down by.
constexpr double kPointStep = 0.5;

// Fits the title again before each paint and after each change of size or of the parent's font
// (it is the button's child).
class TitleKeeper : public QObject {
public:
    explicit TitleKeeper(QAbstractButton* button) : QObject(button) { button->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Paint:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::ApplicationFontChange:
        case QEvent::LanguageChange: fit(static_cast<QAbstractButton*>(watched)); break;
        default: break;
        }
        return false;
    }

private:
    static void fit(QAbstractButton* button) {
        const QWidget* parent = button->parentWidget();
        if (parent == nullptr || button->text().isEmpty()) {
            return;
        }
        const QFont natural = parent->font();
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const qreal room =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
        QFont font = natural;
        if (natural.pointSizeF() > 0) {
            const qreal smallest = natural.pointSizeF() * kSmallestTitleShare;
            for (qreal size = natural.pointSizeF(); size >= smallest; size -= kPointStep) {
                font.setPointSizeF(size);
                if (QFontMetricsF(font).horizontalAdvance(button->text()) <= room) {
                    break;
                }
            }
        }
        if (font != button->font()) {
            button->setFont(font);
        }
    }
};

}  // namespace

void keepTitleInside(QAbstractButton* button) { new TitleKeeper(button); }
