/*
 * Keeps the process-wide record of keyboard input from the input source. It tracks the last usage
 * and its direction, the held keys split into ordinary keys and modifiers, the left Shift state,
 * and the time of the latest value. Values arrive through the value callback, which stamps the
 * time with a replaceable clock and passes key usages to recordKeyPressed.
 */
#include "Helper/CallBackFunctions.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "Catalogue/KeyCode.h"

int GLOBAL_LAST_PRESS_KEY_SCANCODE = 0;
std::string lastKeyOperate;
std::int64_t lastMovedTime = 0;
std::vector<int> pressedNormalKey;
std::vector<int> pressedFlags;
int shiftKeyStatus = 0;

namespace {

bool listHas(const std::vector<int>& list, int code) {
    return std::find(list.begin(), list.end(), code) != list.end();
}

std::int64_t millisecondsSinceEpoch() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

CallBackFunctions::Clock& inputClock() {
    // A function-local static, so the clock starts as the system clock on first use. setClock
    // replaces it for every later stamp.
    static CallBackFunctions::Clock clock = millisecondsSinceEpoch;
    return clock;
}

}  // namespace

void CallBackFunctions::Handle_DeviceMatchingCallback(void*, int, void*, void*) {}

void CallBackFunctions::Handle_DeviceRemovalCallback(void*, int, void*, void*) {}

void CallBackFunctions::Handle_IOHIDInputValueCallback(void*, int, void*, const HIDInputValue& value) {
    // Stamped before the usage check, so a value outside the key range still counts as input.
    lastMovedTime = inputClock()();
    if (value.usage < kFirstKeyUsage || value.usage > kLastKeyUsage) {
        return;
    }
    if (value.usage == kUsageLeftShift) {
        shiftKeyStatus = static_cast<int>(value.integerValue);
    }
    recordKeyPressed(value.integerValue, static_cast<int>(value.usage));
}

void CallBackFunctions::setClock(Clock clock) {
    inputClock() = clock ? std::move(clock) : Clock(millisecondsSinceEpoch);
}

void CallBackFunctions::recordKeyPressed(std::int64_t isPressed, int scancode) {
    GLOBAL_LAST_PRESS_KEY_SCANCODE = scancode;
    // A release erases every copy of the usage from both lists. A press of an already held key
    // adds it again.
    if (isPressed == kKeyReleased) {
        lastKeyOperate = "up";
        std::erase(pressedNormalKey, scancode);
        std::erase(pressedFlags, scancode);
    } else if (isPressed == kKeyPressed) {
        lastKeyOperate = "down";
        if (listHas(G_KB_NormalKeys, scancode)) {
            pressedNormalKey.push_back(scancode);
        } else if (listHas(G_KB_FlagKeys, scancode)) {
            pressedFlags.push_back(scancode);
        }
    }
}
