#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

// One running Korvelin per user and keyboard kind. The first start holds a lock file and
// listens on a local socket beside it; a later start finds the lock held, connects to the
// socket to ask the first one to bring its window forward, and ends. The lock, not the
// socket, decides who is first: a lock whose holder has died is taken over, and the socket it
// left behind is removed before listening again. Needs the application object.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // When set and not empty, this environment variable names the socket in place of the
    // default (an absolute path, or a name placed in the temporary folder), so that tests keep
    // apart from each other and from a real instance.
    static constexpr const char* kNameVariable = "KORVELIN_INSTANCE_SOCKET";
    // How long a later start waits for the first one to answer, in milliseconds; the first one
    // may still be between taking the lock and listening.
    static constexpr int kAnswerTimeoutMs = 5000;

    enum class Claim {
        First,      // this process is the instance; activationRequested tells of later starts
        Forwarded,  // another instance runs and was asked to come forward
        NoAnswer,   // another instance holds the lock but did not answer in time
    };

    // The socket's path: kNameVariable's value, else "korvelin-<user id>" in the user's runtime
    // folder, with "-virtual" before the user id for a run on the virtual keyboard.
    static QString socketPath(bool virtualKeyboard);

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);

    // Decides whether this process is the first; call once. A lock that cannot be made at all
    // (no writable folder) lets the process run unguarded as First, after a line on stderr.
    Claim claim(int answerTimeoutMs = kAnswerTimeoutMs);

    const QString& path() const { return path_; }

signals:
    // A later start asked this instance to bring its window forward.
    void activationRequested();

private:
    bool askFirstInstance(int answerTimeoutMs);

    QString path_;
    QLockFile lock_;
    QLocalServer server_;
};
