#pragma once

#include <QKeyEvent>

// The one chord that leaves a control taking every key: it stops a macro recording and moves
// the focus on from a field that captures a key or a key combination. Every other key,
// Tab, Enter, Space and Escape included, goes to the capture. Ctrl is Command on macOS.
inline constexpr Qt::KeyboardModifiers kKeyCaptureExitModifiers = Qt::ControlModifier |
                                                                  Qt::ShiftModifier;
inline constexpr Qt::Key kKeyCaptureExitKey = Qt::Key_Escape;

// Whether `event` is the press of the chord (exactly those modifiers; keypad state ignored).
inline bool isKeyCaptureExit(const QEvent& event) {
    if (event.type() != QEvent::KeyPress) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(event);
    return key.key() == kKeyCaptureExitKey &&
           (key.modifiers() & ~Qt::KeypadModifier) == kKeyCaptureExitModifiers;
}
