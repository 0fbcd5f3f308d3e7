#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

// One running instance per socket path. The first start holds a lock file beside the socket
// and listens on the socket; a later start finds the lock held and may connect to the socket to
// ask the first one to bring its window forward. The lock, not the socket, decides who is first:
// a lock whose holder has died is taken over, and the socket it left behind is removed before
// listening again. Needs the application object.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // How long a later start waits for the first one to answer, in milliseconds; the first one
    // may still be between taking the lock and listening.
    static constexpr int kAnswerTimeoutMs = 5000;

    enum class Claim {
        First,      // this process is the instance; activationRequested tells of later starts
        Forwarded,  // another instance runs and was asked to come forward
        Busy,       // another instance holds the lock; it was not asked, or did not answer
    };

    // "<name>-<user id>" in the user's runtime folder (the temporary folder when there is none).
    static QString runtimePath(const QString& name);
    // `name` as it stands when absolute, else in the temporary folder (where QLocalServer puts a
    // bare name).
    static QString absolutePath(const QString& name);

    // `program` starts the lines this class prints on stderr.
    SingleInstance(QString socketPath, QString program, QObject* parent = nullptr);

    // Decides whether this process is the first; call once. With `askFirst` a later start asks
    // the first one to come forward, waiting up to answerTimeoutMs. A lock that cannot be made
    // at all (no writable folder) lets the process run unguarded as First, after a line on
    // stderr.
    Claim claim(bool askFirst, int answerTimeoutMs = kAnswerTimeoutMs);

    const QString& path() const { return path_; }

signals:
    // A later start asked this instance to bring its window forward.
    void activationRequested();

private:
    bool askFirstInstance(int answerTimeoutMs);

    QString path_;
    QString program_;
    QLockFile lock_;
    QLocalServer server_;
};
