#pragma once

#include <QString>

#include <functional>

class QWidget;

// Where the pages ask the user for a file to read or to write: the system's file dialog, or,
// while a FileChoice::Override lives (tests, screenshots), the function it holds. Main thread
// only.
namespace FileChoice {

enum class Purpose { open, save };

// The user's answer: a path, or empty when they cancelled.
using Chooser = std::function<QString(Purpose purpose, const QString& title,
                                      const QString& suggestedName, const QString& filter)>;

// A file to read; `filter` as QFileDialog takes it ("Name (*.ext)").
QString fileToOpen(QWidget* parent, const QString& title, const QString& filter);
// A file to write, starting with `suggestedName`.
QString fileToSave(QWidget* parent, const QString& title, const QString& suggestedName,
                   const QString& filter);

// Answers every choice in place of the dialog for as long as it lives (one at a time).
class Override {
public:
    explicit Override(Chooser chooser);
    ~Override();
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;
};

}  // namespace FileChoice
