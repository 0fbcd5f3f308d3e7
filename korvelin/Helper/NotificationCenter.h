#pragma once

// Named notifications with a payload object. Observers are called on the thread that posts,
// in the order they were added. Thread-safe: observers may be added and removed while another
// thread posts (an observer removed during a post on another thread may still see that post).

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct Notification {
    QString name;
    QVariant object;
};

class NotificationCenter {
public:
    using Observer = std::function<void(const Notification&)>;
    using Token = std::uint64_t;

    // The process's default centre.
    static NotificationCenter& defaultCenter();

    // Calls `observer` for every later post of `name`. `owner` groups observers for removal.
    Token addObserver(const QString& name, Observer observer, const void* owner = nullptr);
    void removeObserver(Token token);
    // Removes every observer added with this owner.
    void removeObservers(const void* owner);

    // Calls the observers of `name` on this thread, with the notification.
    void post(const QString& name, const QVariant& object = {});

private:
    struct Entry {
        Token token;
        QString name;
        const void* owner;
        std::shared_ptr<Observer> observer;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    Token nextToken_ = 1;
};
