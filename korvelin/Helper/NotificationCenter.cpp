/*
 * Keeps a mutex-guarded list of entries, each holding a token, a notification name, an owner key
 * and a shared callback. addObserver appends entries with increasing tokens, and removeObserver
 * and removeObservers erase entries by token or by owner. post copies the matching callbacks while
 * holding the lock, then calls them in list order after releasing it.
 */
#include "Helper/NotificationCenter.h"

#include <algorithm>

NotificationCenter& NotificationCenter::defaultCenter() {
    // A function-local static, so it is built once, on first use, even if several threads get
    // there at the same time.
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, Observer observer,
                                                          const void* owner) {
    std::lock_guard lock(mutex_);
    const Token token = nextToken_++;
    // The shared_ptr lets post keep a callback alive even if its entry is erased while the
    // callback runs.
    entries_.push_back({token, name, owner, std::make_shared<Observer>(std::move(observer))});
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::removeObservers(const void* owner) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [owner](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::post(const QString& name, const QVariant& object) {
    // Observers run outside the lock, so they may add or remove observers themselves.
    std::vector<std::shared_ptr<Observer>> observers;
    {
        std::lock_guard lock(mutex_);
        for (const Entry& e : entries_)
            if (e.name == name) observers.push_back(e.observer);
    }
    const Notification notification{name, object};
    for (const auto& observer : observers) (*observer)(notification);
}
