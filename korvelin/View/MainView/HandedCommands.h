#pragma once
// korvelinctl commands handed to the running window: each is run on the window's core as
// korvelinctl runs it itself, as if clicked, and answered once its change is stored and its
// downloads have their results; then the pages show the store again.
#include <QByteArray>
#include <QObject>

#include <functional>
#include <vector>

#include "ctl/CtlCommandLine.h"

class KeyboardViewController;

class HandedCommands : public QObject {
    Q_OBJECT

public:
    explicit HandedCommands(KeyboardViewController& window, QObject* parent = nullptr);

    using Answer = std::function<void(const QByteArray&)>;

    // Runs the encoded korvelinctl request `request` (see ctl/CtlHandover.h) and gives
    // `answer` the encoded answer: at once for a malformed request, a command the window
    // cannot take now (a recording, a key capture or a question is open) or a reading command;
    // after the downloads for a change. A command that comes while the first connection loads
    // waits for the loading to end (a script may start the window and run korvelinctl at
    // once). Main thread only.
    void take(const QByteArray& request, Answer answer);

    // Commands running, waiting for their downloads.
    int running() const { return running_; }

private:
    struct Waiting {
        ctl::Invocation invocation;
        Answer answer;
    };

    void run(const ctl::Invocation& invocation, Answer answer);
    // Runs the commands that waited for the first connection's loading, in their order.
    void runWaiting();
    // True while the window is in the middle of something a change must not cut into.
    bool busy() const;

    KeyboardViewController& window_;
    int running_ = 0;
    std::vector<Waiting> waiting_;
};
