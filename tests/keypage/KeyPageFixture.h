#pragma once

// Shared pieces of the key page tests: the application object, a recorder of notifications,
// synthetic mouse events, and a store plus transport to the virtual keyboard in a temporary
// data folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QVariant>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Helper/DeviceComm.h"
#include "Helper/NotificationCenter.h"
#include "Helper/Sleeper.h"
#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/control/KeyItem.h"
#include "VirtualConfigKeyboard.h"

// The application object made by the test program's main.
inline QApplication& keyPageTestApplication() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr) {
        std::abort();  // the key page tests need KeyPageTestMain.cpp's application object
    }
    return *app;
}

// Every post of the watched names, in order.
class NotificationRecorder {
public:
    NotificationRecorder(NotificationCenter& center, const std::vector<QString>& names)
        : center_(center) {
        for (const QString& name : names) {
            center_.addObserver(
                name, [this](const Notification& n) { posts.push_back(n); }, this);
        }
    }
    ~NotificationRecorder() { center_.removeObservers(this); }

    std::vector<Notification> named(const QString& name) const {
        std::vector<Notification> out;
        for (const Notification& n : posts) {
            if (n.name == name) {
                out.push_back(n);
            }
        }
        return out;
    }

    std::vector<Notification> posts;

private:
    NotificationCenter& center_;
};

inline void sendMouse(QWidget* widget, QEvent::Type type, QPointF local,
                      Qt::MouseButton button = Qt::NoButton) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button)
                                                                   : Qt::MouseButtons();
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
inline void mouseMove(QWidget* w, QPointF p) { sendMouse(w, QEvent::MouseMove, p); }
inline void mousePress(QWidget* w, QPointF p) {
    sendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton);
}
inline void mouseRelease(QWidget* w, QPointF p) {
    sendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton);
}
inline void mouseClick(QWidget* w, QPointF p) {
    mouseMove(w, p);
    mousePress(w, p);
    mouseRelease(w, p);
}
// A click at `p` in a key item's own coordinates, sent to the widget that paints the item.
inline void mouseClick(const KeyItem* item, QPointF p) {
    mouseClick(item->owner(), QPointF(item->geometry().topLeft()) + p);
}

// Pauses of the transport are counted, never waited for.
class NoSleep : public Sleeper {
public:
    void pause(std::chrono::nanoseconds) override {}
};

// A store in a fresh data folder and a transport to a virtual keyboard.
class StoreAndKeyboard {
public:
    StoreAndKeyboard() {
        keyPageTestApplication();
        EXPECT_TRUE(dir.isValid());
        ::setenv("XDG_DATA_HOME", dir.path().toLocal8Bit().constData(), 1);
        ::setenv("HOME", dir.path().toLocal8Bit().constData(), 1);
        db = std::make_unique<DeviceSQLite>("device_keyboard_81k_v2.sqlite3");
        EXPECT_TRUE(db->isOpen());
        comm = std::make_unique<DeviceComm>(keyboard.configInterface(),
                                            DeviceComm::Options{&sleeper, nullptr});
    }

    // The keyboard's decoded slot of a key on a layer (after at least one key-table download).
    vkb::KeySlotMeaning slotOf(int keyIndex, int layer = 0) const {
        const auto memory = keyboard.memory();
        EXPECT_TRUE(memory.keyTable[layer].has_value()) << "no key table of layer " << layer;
        if (!memory.keyTable[layer]) {
            return {};
        }
        return (*memory.keyTable[layer])[static_cast<std::size_t>(keyIndex)];
    }

    QTemporaryDir dir;
    vkb::VirtualConfigKeyboard keyboard;
    NoSleep sleeper;
    std::unique_ptr<DeviceSQLite> db;
    std::unique_ptr<DeviceComm> comm;
};
