#pragma once

// Shared pieces of the user lighting tests: synthetic mouse and key input, the catalogue
// numbers of a few keys, and the downloads the virtual keyboard took.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <linux/input-event-codes.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Catalogue/KeyCode.h"
#include "DownloadNames.h"
#include "Helper/KeyloggerScanCodeMap.h"
#include "Protocol/ReportFormat.h"
#include "VirtualConfigKeyboard.h"

namespace ultest {

// A key of the catalogue by its code: where the picture shows it and which LED it is.
struct Key {
    int code = 0;
    int layoutIndex = 0;
    int lightIndex = 0;
};

inline Key key(int code) {
    const KeyCodeEntry& entry = KB_108K_SuperKeyCodeMap().at(code);
    return {code, entry.layout_index, entry.light_index};
}

// Key codes (HID usages) of the keys used by the tests.
inline constexpr int kCodeQ = 0x14;
inline constexpr int kCodeW = 0x1A;
inline constexpr int kCodeE = 0x08;
inline constexpr int kCodeA = 0x04;
inline constexpr int kCodeS = 0x16;
inline constexpr int kCodeD = 0x07;
inline constexpr int kCodeR = 0x15;
inline constexpr int kCodeF = 0x09;

// One mouse event as the window system delivers it; `held` are the buttons down afterwards.
inline void sendMouse(QWidget* widget, QEvent::Type type, QPointF local, Qt::MouseButton button,
                      Qt::MouseButtons held) {
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
inline void mousePress(QWidget* w, QPointF p) {
    sendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
}
inline void mouseDragTo(QWidget* w, QPointF p) {
    sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
}
inline void mouseRelease(QWidget* w, QPointF p) {
    sendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}
inline void mouseClick(QWidget* w, QPointF p) {
    sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
    mousePress(w, p);
    mouseRelease(w, p);
}
inline void mouseDrag(QWidget* w, QPointF from, QPointF to) {
    mousePress(w, from);
    mouseDragTo(w, to);
    mouseRelease(w, to);
}

// The left Shift key pressed or released on `target`, as the window system delivers it (with
// its native scan code, so that the input monitor takes it).
inline void sendLeftShift(QWidget& target, bool pressed) {
    static std::uint64_t timestamp = 1000;
    QKeyEvent event(pressed ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Shift,
                    pressed ? Qt::ShiftModifier : Qt::NoModifier,
                    KEY_LEFTSHIFT + kNativeScanCodeEvdevOffset, 0, 0);
    event.setTimestamp(++timestamp);
    QApplication::sendEvent(&target, &event);
}

using testsupport::downloadsOf;

}  // namespace ultest
