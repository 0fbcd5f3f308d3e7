#include "View/KeyboardVIew/DefaultName.h"

QString nextDefaultName(const QString& prefix, const QList<QString>& taken) {
    // At most taken.size() numbers are in use, so one of 1 .. taken.size() + 1 is free.
    for (qsizetype n = 1;; ++n) {
        const QString name = QStringLiteral("%1 %2").arg(prefix).arg(n);
        if (!taken.contains(name)) {
            return name;
        }
    }
}
