/*
 * Shrinks a widget's font until its title fits a width, redoing this as events arrive.
 * keepTitleInside attaches a TitleKeeper child that filters the widget's own events. For a button,
 * the room is the style's push-button contents rect; otherwise it is the full widget width. The
 * starting font is always the parent's.
 */
#include "View/KeyboardVIew/control/TitleFit.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOptionButton>

#include <utility>

namespace {

// Steps the point size goes down by.
constexpr double kPointStep = 0.5;

// Fits the title again before each paint and after each change of size or of the fonts (it is
// the widget's child). `room` gives the width the title may take.
class TitleKeeper : public QObject {
public:
    // As the widget's child, the keeper is deleted together with it.
    TitleKeeper(QWidget* widget, std::function<QString()> title, std::function<qreal()> room)
        : QObject(widget), widget_(widget), title_(std::move(title)), room_(std::move(room)) {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Paint:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::ApplicationFontChange:
        // Fitting on Paint calls setFont during painting; the font comparison at the end stops
        // this from scheduling endless repaints when nothing changed.
        case QEvent::LanguageChange: fit(); break;
        default: break;
        }
        return false;
    }

private:
    void fit() const {
        const QWidget* parent = widget_->parentWidget();
        const QString title = title_();
        if (parent == nullptr || title.isEmpty()) {
            return;
        }
        const QFont natural = parent->font();
        const qreal room = room_();
        QFont font = natural;
        // A font sized in pixels has no point size (pointSizeF is -1), so it is used unchanged.
        if (natural.pointSizeF() > 0) {
            const qreal smallest = natural.pointSizeF() * kSmallestTitleShare;
            // Example: a 10 pt parent font tries 10, 9.5 and so on down to 7; if none fits, the
            // loop ends with 7 still set.
            for (qreal size = natural.pointSizeF(); size >= smallest; size -= kPointStep) {
                font.setPointSizeF(size);
                if (QFontMetricsF(font).horizontalAdvance(title) <= room) {
                    break;
                }
            }
        }
        if (font != widget_->font()) {
            widget_->setFont(font);
        }
    }

    QWidget* widget_;
    std::function<QString()> title_;
    std::function<qreal()> room_;
};

}  // namespace

void keepTitleInside(QAbstractButton* button) {
    new TitleKeeper(
        button, [button] { return button->text(); },
        [button]() -> qreal {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            return button->style()
                ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
                .width();
        });
}

void keepTitleInside(QWidget* widget, std::function<QString()> title) {
    new TitleKeeper(widget, std::move(title), [widget]() -> qreal { return widget->width(); });
}
