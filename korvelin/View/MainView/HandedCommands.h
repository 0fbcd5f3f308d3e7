#pragma once
// korvelinctl commands handed to the running window: each is run on the window's core as
// korvelinctl runs it itself, as if clicked, and answered once its change is stored and its
// downloads have their results; then the pages show the store again.
#include <QByteArray>
#include <QObject>

#include <functional>

class KeyboardViewController;

class HandedCommands : public QObject {
    Q_OBJECT

public:
    explicit HandedCommands(KeyboardViewController& window, QObject* parent = nullptr);

    // Runs the encoded korvelinctl request `request` (see ctl/CtlHandover.h) and gives
    // `answer` the encoded answer: at once for a malformed request, a command the window
    // cannot take now (a recording, a key capture or a question is open, the first connection
    // is loading) or a reading
    // command; after the downloads for a change. Main thread only.
    void take(const QByteArray& request, std::function<void(const QByteArray&)> answer);

    // Commands running, waiting for their downloads.
    int running() const { return running_; }

private:
    // True while the window is in the middle of something a change must not cut into.
    bool busy() const;

    KeyboardViewController& window_;
    int running_ = 0;
};
