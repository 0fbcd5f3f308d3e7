#pragma once

// Where a widget paints its text: the widgets of a window that show text to read, each with the
// area of the window its text lies in (indicators, arrows and frames left out as far as the
// style tells them apart).

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

#include <vector>

#include "View/KeyboardVIew/control/SelectButton.h"

namespace painted {

struct TextArea {
    QWidget* widget;
    QString text;
    QRect area;  // in the coordinates of the window
};

// The text a widget shows, empty when it shows none (or only a picture).
inline QString shownText(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        return edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        return combo->currentText();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text();
    }
    if (auto* button = qobject_cast<SelectButton*>(widget)) {
        return button->title();
    }
    if (auto* button = qobject_cast<TextButton*>(widget)) {
        return button->title();
    }
    return {};
}

// The part of `widget` (its own coordinates) its text is drawn in.
inline QRect textRect(QWidget* widget) {
    QStyle* style = widget->style();
    if (qobject_cast<QCheckBox*>(widget) != nullptr) {
        const int skip = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget) +
                         style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, widget);
        return widget->rect().adjusted(skip, 0, 0, 0);
    }
    if (qobject_cast<QRadioButton*>(widget) != nullptr) {
        const int skip = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, widget) +
                         style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, widget);
        return widget->rect().adjusted(skip, 0, 0, 0);
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        return style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    return widget->contentsRect();
}

// Every shown widget under `window` with text to read, and every shown row of its lists and
// tables; parts hidden by a scrolling parent are left out.
inline std::vector<TextArea> textAreas(QWidget* window) {
    std::vector<TextArea> found;
    const auto add = [&](QWidget* widget, const QString& text, const QRect& local) {
        const QRect visible = (local & widget->visibleRegion().boundingRect());
        if (text.trimmed().isEmpty() || visible.isEmpty()) {
            return;
        }
        // Not under another widget laid over it (the home view over the pages). A widget that
        // lets clicks through (a message over the pages) is never the one found there.
        QWidget* top = window->childAt(widget->mapTo(window, visible.center()));
        if (top != widget && !widget->isAncestorOf(top) &&
            !widget->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            return;
        }
        found.push_back({widget, text, visible.translated(widget->mapTo(window, QPoint(0, 0)))});
    };
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->window() != window) {
            continue;
        }
        if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model()) {
            QAbstractItemModel* model = view->model();
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
                    const QModelIndex index = model->index(row, column, view->rootIndex());
                    if (view->indexWidget(index) != nullptr) {
                        continue;  // its own widgets are walked as widgets
                    }
                    const QRect cell =
                        view->visualRect(index).translated(view->viewport()->mapTo(view, QPoint(0, 0)));
                    add(view, index.data(Qt::DisplayRole).toString(),
                        cell & view->viewport()->geometry());
                }
            }
            continue;
        }
        add(widget, shownText(widget), textRect(widget));
    }
    return found;
}

}  // namespace painted
