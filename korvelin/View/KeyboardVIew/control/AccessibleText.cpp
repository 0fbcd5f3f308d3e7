/*
 * Stores text keys as dynamic properties on a widget and sets its accessible name, description and
 * tool-tip from them. refreshAccessibleTexts reads the stored keys again and sets the texts in the
 * current language.
 */
#include "View/KeyboardVIew/control/AccessibleText.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include "Language/LanguageText.h"

namespace {

// Dynamic properties holding a widget's text keys.
constexpr const char* kNameKeyProperty = "accessibleNameTextKey";
constexpr const char* kDescriptionKeyProperty = "accessibleDescriptionTextKey";
constexpr const char* kToolTipKeyProperty = "toolTipTextKey";

QString text(int key) { return QString::fromStdString(languageText(key)); }

void applyTexts(QWidget& widget) {
    // A missing property converts to 0, so only positive keys change a text; any other text is
    // left as it is.
    if (const int key = widget.property(kNameKeyProperty).toInt(); key > 0) {
        widget.setAccessibleName(text(key));
    }
    if (const int key = widget.property(kDescriptionKeyProperty).toInt(); key > 0) {
        widget.setAccessibleDescription(text(key));
    }
    if (const int key = widget.property(kToolTipKeyProperty).toInt(); key > 0) {
        widget.setToolTip(text(key));
    }
}

}  // namespace

void setAccessibleText(QWidget* widget, int nameKey, int descriptionKey) {
    if (widget == nullptr) {
        return;
    }
    widget->setProperty(kNameKeyProperty, nameKey);
    // A description key stored by an earlier call stays on the widget and is applied again.
    if (descriptionKey > 0) {
        widget->setProperty(kDescriptionKeyProperty, descriptionKey);
    }
    applyTexts(*widget);
}

void setToolTipText(QWidget* widget, int textKey) {
    if (widget == nullptr) {
        return;
    }
    widget->setProperty(kToolTipKeyProperty, textKey);
    // The tool-tip key is also stored as the name key, so a picture-only control is read out with
    // its tool-tip text.
    widget->setProperty(kNameKeyProperty, textKey);
    applyTexts(*widget);
}

void refreshAccessibleTexts(QWidget* root) {
    if (root == nullptr) {
        return;
    }
    applyTexts(*root);
    // findChildren searches recursively, so every descendant is refreshed, not only the direct
    // children.
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        applyTexts(*widget);
    }
}
