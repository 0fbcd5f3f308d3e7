#pragma once
// Ends the event loop on SIGINT, SIGTERM or SIGHUP, so that the tool shuts down in order (the run
// abandoned, the working folder removed) instead of dying where it stands. One per process.
#include <QObject>

#include <memory>

class QSocketNotifier;

namespace fimbrel {

class QuitOnSignal : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;

private:
    void onSignal();

    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace fimbrel
