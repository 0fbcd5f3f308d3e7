/*
 * Supplies accessibility interfaces for the custom-drawn controls, chosen by class name through a
 * factory that is registered once per process. PressableAccessible adds a press action that
 * replays a Space key press to the widget. It names a nameless ColorButton by its colour, and it
 * reports a ColorButton disabled when either Qt or the button's own flag says so. Returning
 * nullptr for any other object leaves that object to other factories or to Qt's defaults.
 */
#include "View/KeyboardVIew/control/ControlAccessible.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>

#include <mutex>

#include "Language/LanguageText.h"
#include "View/KeyboardVIew/control/ColorButton.h"

namespace {

// "red %1 green %2 blue %3".
constexpr int kTextColour = 1010;

class PressableAccessible : public QAccessibleWidget {
public:
    PressableAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    // Only the Name text of a widget without its own name is filled in. For example, pure red
    // fills the pattern's %1, %2 and %3 with 255, 0 and 0.
    QString text(QAccessible::Text t) const override {
        const QString own = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !own.isEmpty()) {
            return own;
        }
        if (const auto* button = qobject_cast<const ColorButton*>(widget())) {
            const QColor colour = button->btn_color();
            return QString::fromStdString(languageText(kTextColour))
                .arg(colour.red())
                .arg(colour.green())
                .arg(colour.blue());
        }
        return own;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (const auto* button = qobject_cast<const ColorButton*>(widget())) {
            // Either flag marks the button disabled, because isDiasble can be set apart from the
            // Qt enabled state.
            state.disabled = state.disabled || button->isDiasble();
        }
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& actionName) override {
        if (actionName != pressAction()) {
            return;
        }
        // The action goes through the widget's own key handling, so it does whatever Space does
        // there. Only the press is sent, no release.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(widget(), &press);
    }
};

// Non-widgets are rejected first, because every interface here wraps a QWidget.
QAccessibleInterface* controlFactory(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("SelectButton") || className == QLatin1String("TextButton") ||
        className == QLatin1String("ColorButton")) {
        return new PressableAccessible(widget, QAccessible::PushButton);
    }
    if (className == QLatin1String("MenuItem")) {
        return new PressableAccessible(widget, QAccessible::MenuItem);
    }
    if (className == QLatin1String("KeyMenuWindowController")) {
        return new QAccessibleWidget(widget, QAccessible::PopupMenu);
    }
    return nullptr;
}

}  // namespace

void installControlAccessible() {
    static std::once_flag installed;
    // Every control calls this when it is made, and call_once keeps the registration to the first
    // call.
    std::call_once(installed, [] { QAccessible::installFactory(controlFactory); });
}
