#pragma once

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

// How full the keyboard's macro memory is: a title with the share in whole percent beside it, a
// bar, and under it a note. A full memory turns the bar and the share red (a share over 100 is
// shown as it is); the note then tells what that means. The page sets every text (current
// language).
class MacroMemoryGauge : public QWidget {
    Q_OBJECT

public:
    explicit MacroMemoryGauge(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // `percent` may pass 100; `full` marks the bar red. An empty note hides it.
    void showUse(int percent, bool full, const QString& note);

    int percent() const { return percent_; }
    bool full() const { return full_; }
    QString note() const;
    QString shareText() const;
    QProgressBar* bar() const { return bar_; }

private:
    void layoutNote();

    QPointer<QLabel> title_;
    QPointer<QLabel> share_;
    QPointer<QProgressBar> bar_;
    QPointer<QLabel> note_;
    int percent_ = 0;
    bool full_ = false;
};
