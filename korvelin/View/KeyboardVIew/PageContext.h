#pragma once

#include <cstdint>

namespace korvelin {
class KeyboardCore;
}
class Keylogger;
class NotificationCenter;
class QWidget;

// What the pages ask of the window's spine. KeyboardViewController implements it: it switches
// pages, selects profiles and reloads the pages a change concerns. Main thread only.
class PageHost {
public:
    virtual ~PageHost() = default;

    // True once a connected keyboard has been fully loaded (language choices wait for it).
    virtual bool initFinished() const = 0;
    virtual void setInitFinished(bool finished) = 0;

    // Profile selection and the loading of a connection.
    virtual void selectProfile(std::int64_t profile) = 0;
    virtual void selectProfileIndex(int row) = 0;
    virtual void initSQLite() = 0;
    virtual void getAllProfile() = 0;
    virtual void LanguageSwicth() = 0;
    // Reloads the macro page's lists from the store.
    virtual void initMacroList() = 0;
    // The key page's picture shows the stored assignments again (nothing is downloaded).
    virtual void showKeyMacroMarks() = 0;
    // Clears every key colour of the user lighting page's picture.
    virtual void resetUserLightKeyColor() = 0;
    // Every page list ends without a selected row (as before the first connection), so the
    // next loading selects its rows again and sends their downloads.
    virtual void clearListSelections() = 0;

    // After a profile change or reset: marks the current profile's stored effect on the lighting
    // page, sends it, and sends the user's last chosen scheme after it when that was a scheme.
    virtual void showProfileLighting() = 0;

    // Confirms a finished action to the user with the text of `textKey` for a moment, without
    // interrupting anything.
    virtual void showFeedback(int textKey) = 0;
    // Tells the user, in the failure style and with the text of `textKey`, that an action did
    // not happen (a change the store refused), without interrupting anything.
    virtual void showFailure(int textKey) = 0;
    // Text of a change the store refused.
    static constexpr int kTextNotStored = 800;
    void showNotStored() { showFailure(kTextNotStored); }
};

// Everything a page works with besides its own widgets. The referenced objects outlive the pages.
struct PageContext {
    PageHost& host;
    // The store, the keyboard and the downloads.
    korvelin::KeyboardCore& core;
    // Where the page's widgets post and the page observes.
    NotificationCenter& center;
    // The input monitor, for macro recording and key capture.
    Keylogger& inputMonitor;
    // Window on which the page's alerts are shown.
    QWidget* alertParent = nullptr;

    // True when the store of the current connection is open.
    bool storeOpen() const;
};
