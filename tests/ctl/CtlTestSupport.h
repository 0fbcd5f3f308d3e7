#pragma once

// What the korvelinctl tests share: a core host that needs no window, and the replay of a report
// log into a virtual keyboard, which then holds what the program sent.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "Core/KeyboardCore.h"
#include "VirtualConfigKeyboard.h"

namespace ctltest {

// The core as a test reads and prepares the store, without a keyboard.
class QuietHost : public korvelin::CoreHost {
public:
    void post(std::function<void()>) override {}
    void changeWaitsForKeyboard() override {}
    void changeNotTaken() override {}
    void changeNotStored() override {}
};

// Feeds every report of a report log to `keyboard` in order, as the program gave them.
inline void replay(const QString& logPath, vkb::VirtualConfigKeyboard& keyboard) {
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << logPath.toStdString();
    const HIDDeviceRef config = keyboard.configInterface();
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 3) continue;
        const auto id = static_cast<std::uint8_t>(fields[1].toUInt(nullptr, 16));
        const QByteArray bytes = QByteArray::fromHex(fields[2]);
        std::vector<std::uint8_t> payload(bytes.begin(), bytes.end());
        if (fields[0] == "SET") {
            config->setFeatureReport(id, payload);
        } else {
            config->getFeatureReport(id, payload);
        }
    }
}

}  // namespace ctltest
