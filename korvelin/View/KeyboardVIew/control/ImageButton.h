#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QString>

// A flat button that shows one named image at its own size and carries an integer tag (the
// lighting page's on/off switch keeps its state in the tag). A disabled button shows its image
// greyed.
class ImageButton : public QPushButton {
    Q_OBJECT

public:
    explicit ImageButton(int tag = 0, QWidget* parent = nullptr);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // Shows `image` (whose name `name` is kept for imageName()).
    void setImage(const QString& name, const QPixmap& image);
    const QString& imageName() const { return imageName_; }

private:
    int tag_;
    QString imageName_;
};
