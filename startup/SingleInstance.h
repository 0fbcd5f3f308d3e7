#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "InstanceServer.h"
#include "UniqueFd.h"

class BusyServer;

// How a start waits for a busy holder: at most `waitMs` in all, telling `waiting` once when
// it starts to wait. The wait sleeps until the holder lets the connection go.
struct HolderWait {
    int waitMs = 0;
    std::function<void()> waiting;
};

// One running instance per socket path. The socket decides who runs: a start that finds an
// instance confirming its request on the socket leaves it running (asking it to bring its window
// forward, or only probing); a start that finds nobody, or an instance that does not answer
// within the wait, listens there itself. A program that holds the socket only while it works
// (korvelinctl without a window, see serveBusy()) is waited for. A peer that closes without
// confirming is never taken for a running window, nor replaced (it may be a window of an older
// version, which does not confirm). Starts decide one at a time under a lock file beside the
// socket (held only while deciding; its contents are a note of the last winner's process number,
// never read). The socket lives in a folder of this user's only (private_folder), or at a short
// private path when the usual one cannot be used. Needs the application object.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // How long a start waits for the running instance to answer, in milliseconds, before it
    // takes over; the running one answers from its event loop.
    static constexpr int kAnswerTimeoutMs = 5000;

    enum class Claim {
        First,        // this process is the instance; activationRequested tells of later starts
        Forwarded,    // another instance runs and confirmed it was asked to come forward
        Busy,         // another instance runs; it was only probed, not asked (askFirst false)
        Held,         // a busy holder (serveBusy()) still held the socket when the wait ended
        Unconfirmed,  // something took the request twice without confirming it; left alone
    };

    // "<name>-<user id>" in the user's private runtime folder (private_folder::runtimeFolder);
    // empty when there is none.
    static QString runtimePath(const QString& name);
    // `name` as it stands when absolute, else in the user's private runtime folder.
    static QString absolutePath(const QString& name);

    // `program` starts the lines this class prints on stderr. A socket path that is too long,
    // or at which something other than a socket stands (a folder, say), is replaced by a short
    // one in the user's own folder, derived from it, so every start finds the same.
    SingleInstance(const QString& socketPath, QString program, QObject* parent = nullptr);

    // Decides whether this process is the first; call once. With `askFirst` a later start asks
    // the first one to come forward, else it only checks that it answers. A busy holder is
    // waited for as `held` says, then asked again. Without any usable socket path the process
    // runs unguarded as First, after a line on stderr.
    Claim claim(bool askFirst, int answerTimeoutMs = kAnswerTimeoutMs, const HolderWait& held = {});

    // For a program without an event loop that holds the socket while it works: when this
    // process becomes the instance (claim() or deliver()), a thread of its own serves the socket
    // until this object ends, answering every start that it is busy (`reason`) and every message
    // with `messageAnswer`; activationRequested and messageReceived never come. Call before.
    void serveBusy(const QByteArray& reason, const QByteArray& messageAnswer);

    enum class Delivery {
        answered,    // the running instance took the message and answered
        nobody,      // nobody runs: this process is the instance now, as claim()'s First
        unanswered,  // an instance runs but did not take the message or answer it in time
    };
    // Like claim(), but a start that finds an instance hands it `message` (at most
    // InstanceServer::kMaxMessageBytes) and waits for its answer, at most `answerTimeoutMs`,
    // which it puts in `answer`. Starts decide under the lock; the answer is awaited after it.
    // Call once, in place of claim().
    Delivery deliver(const QByteArray& message, QByteArray& answer, int answerTimeoutMs);
    // Longest answer deliver() takes.
    static constexpr qsizetype kMaxAnswerBytes = 4 * 1024 * 1024;

    ~SingleInstance() override;

    // Answers the message `id` (of messageReceived).
    void answer(quint64 id, const QByteArray& answer) { server_.answer(id, answer); }

    // The socket path in use (empty when unguarded).
    const QString& path() const { return path_; }

signals:
    // A later start asked this instance to bring its window forward.
    void activationRequested();
    // A later start handed this instance a message (deliver()); answer() it when done.
    void messageReceived(quint64 id, const QByteArray& message);

private:
    enum class Answer {
        answered,     // confirmed (or, to connectToInstance, connected)
        nobody,       // nobody listens
        noAnswer,     // something listens but did not answer in time
        busy,         // a busy holder answered; `held` keeps its connection
        unconfirmed,  // the peer closed or replied without confirming
    };
    // Sends `request` and reads the reply; for a busy reply the connection is handed to `held`,
    // which closes it.
    Answer ask(const QByteArray& request, int answerTimeoutMs, UniqueFd& held) const;
    // A connected socket to the instance, or -1 with `answer` saying why: nobody listens, or
    // one runs but takes no connection in time.
    int connectToInstance(const QDeadlineTimer& deadline, Answer& answer) const;
    // Listens as the first instance, telling on stderr when later starts cannot reach it.
    void listen();

    QString path_;
    QString program_;
    InstanceServer server_;
    bool servesBusy_ = false;
    QByteArray busyReason_;
    QByteArray busyAnswer_;
    std::unique_ptr<BusyServer> busy_;
};
