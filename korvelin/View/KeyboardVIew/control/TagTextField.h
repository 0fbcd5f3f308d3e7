#pragma once

#include <QLineEdit>

class NotificationCenter;

// A one-line text field told apart by its tag. When the user ends editing (Return, or the field
// loses the focus) it posts "controlTextDidChange" with {"tag": its tag, "text": its text};
// texts set by the program post nothing. Whoever handles the notification checks the text and
// writes the corrected text back.
class TagTextField : public QLineEdit {
    Q_OBJECT

public:
    explicit TagTextField(int tag, QWidget* parent = nullptr, NotificationCenter* center = nullptr);

    int tag() const { return tag_; }

private:
    NotificationCenter* center_;
    int tag_;
};
