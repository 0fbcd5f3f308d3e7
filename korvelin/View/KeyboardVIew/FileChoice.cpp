/*
 * Sends each file question either to QFileDialog or to the Chooser that a living Override has put
 * in one shared static slot, with Purpose telling the Chooser which dialog it replaces.
 */
#include "View/KeyboardVIew/FileChoice.h"

#include <QFileDialog>

#include <utility>

namespace FileChoice {

namespace {

// Built on first use; it stays empty, and the real dialogs are used, until an Override fills it.
Chooser& overridden() {
    static Chooser chooser;
    return chooser;
}

}  // namespace

QString fileToOpen(QWidget* parent, const QString& title, const QString& filter) {
    if (overridden()) {
        // An open question has no suggested name, so the Chooser gets an empty one.
        return overridden()(Purpose::open, title, QString(), filter);
    }
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

QString fileToSave(QWidget* parent, const QString& title, const QString& suggestedName,
                   const QString& filter) {
    if (overridden()) {
        return overridden()(Purpose::save, title, suggestedName, filter);
    }
    return QFileDialog::getSaveFileName(parent, title, suggestedName, filter);
}

Override::Override(Chooser chooser) { overridden() = std::move(chooser); }

Override::~Override() { overridden() = nullptr; }

}  // namespace FileChoice
