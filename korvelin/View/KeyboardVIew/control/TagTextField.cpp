/*
 * Implements the tagged line edit: each editingFinished signal posts the field's tag and current
 * text to its notification centre, or to the default centre when none was given.
 */
#include "View/KeyboardVIew/control/TagTextField.h"

#include <QVariantMap>

#include "Helper/NotificationCenter.h"
#include "View/KeyboardVIew/control/NotificationNames.h"

TagTextField::TagTextField(int tag, QWidget* parent, NotificationCenter* center)
    : QLineEdit(parent),
      center_(center != nullptr ? center : &NotificationCenter::defaultCenter()),
      tag_(tag) {
    connect(this, &QLineEdit::editingFinished, this, [this] {
        center_->post(notify::kControlTextDidChange,
                      QVariantMap{{QStringLiteral("tag"), tag_}, {QStringLiteral("text"), text()}});
    });
}
