#pragma once

#include <QPushButton>

#include <cstdint>

class QShortcut;

// The "Find key" toggle of a keyboard picture's page. While it is on, the next key the user
// presses on the keyboard is not sent to the focused control: the input monitor's code of the
// physical key (its HID usage, read from the key event's native scan code) is reported by
// keyPressed, and the toggle stays on for the next key. Escape, a click or the shortcut
// (Ctrl+F) turns it off; so does hiding the button. Keys without a known scan code pass on.
class FindKeyButton : public QPushButton {
    Q_OBJECT

public:
    explicit FindKeyButton(QWidget* parent = nullptr);
    ~FindKeyButton() override;

    // Puts the label, tool-tip and accessible name in the current language.
    void applyLanguage();

signals:
    void keyPressed(std::uint16_t usage);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void listen(bool on);
    bool listening_ = false;
};
