/*
 * A checkable button whose toggled state installs or removes an application-wide event filter.
 * While the filter is installed, key events anywhere in the application are caught and their
 * native scan code is mapped to a HID usage. That usage is reported through keyPressed instead of
 * the key reaching its target. Ctrl+F toggles the button while it is visible, and Escape and
 * hiding uncheck it. The destructor removes the filter.
 */
#include "View/KeyboardVIew/control/FindKeyButton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>

#include "Helper/KeyloggerScanCodeMap.h"
#include "Language/LanguageText.h"

namespace {
constexpr int kTextFindKey = 1012;
constexpr int kTextFindKeyHint = 1013;
QString uiTextOf(int key) { return QString::fromStdString(languageText(key)); }
}  // namespace

FindKeyButton::FindKeyButton(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("find_key_btn"));
    setCheckable(true);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    shortcut->setContext(Qt::WindowShortcut);
    // The shortcut toggles only a visible button, so the shortcut never starts listening from a
    // button on a hidden page.
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (isVisible()) {
            toggle();
        }
    });
    connect(this, &QPushButton::toggled, this, &FindKeyButton::listen);
    applyLanguage();
}

FindKeyButton::~FindKeyButton() { listen(false); }

void FindKeyButton::applyLanguage() {
    setText(uiTextOf(kTextFindKey));
    setAccessibleName(uiTextOf(kTextFindKey));
    const QString keys = QKeySequence(Qt::CTRL | Qt::Key_F).toString(QKeySequence::NativeText);
    setToolTip(QStringLiteral("%1 (%2)").arg(uiTextOf(kTextFindKeyHint), keys));
    setAccessibleDescription(uiTextOf(kTextFindKeyHint));
}

void FindKeyButton::listen(bool on) {
    // Skipping a repeated state keeps the filter from being installed twice, and makes the
    // destructor's call do nothing when not listening.
    if (on == listening_) {
        return;
    }
    listening_ = on;
    if (on) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

void FindKeyButton::hideEvent(QHideEvent* event) {
    QPushButton::hideEvent(event);
    setChecked(false);
}

bool FindKeyButton::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // ShortcutOverride is filtered along with presses and releases, so the captured keys are
    // handled here for each of these event types.
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) {
        return QPushButton::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        if (type == QEvent::KeyPress) {
            setChecked(false);
        }
        // Escape's release and shortcut override are swallowed as well, so Escape never reaches
        // the focused control. Only the press unchecks the button.
        return true;
    }
    if ((key->modifiers() & Qt::ControlModifier) && key->key() == Qt::Key_F) {
        // Returning false lets Ctrl+F reach the QShortcut, whose toggle unchecks the button and
        // removes this filter.
        return false;  // the shortcut turns finding off
    }
    const std::optional<std::uint16_t> usage = hidUsageForNativeScanCode(key->nativeScanCode());
    if (!usage) {
        return QPushButton::eventFilter(watched, event);
    }
    // Releases and auto-repeats are swallowed without a report, so holding a key down emits
    // keyPressed once.
    if (type == QEvent::KeyPress && !key->isAutoRepeat()) {
        emit keyPressed(*usage);
    }
    return true;  // never reaches the focused control
}
