#include "View/KeyboardVIew/DefaultName.h"

#include <algorithm>

QString nextDefaultName(const QString& prefix, const QList<QString>& taken) {
    // At most taken.size() numbers are in use, so one of 1 .. taken.size() + 1 is free.
    for (qsizetype n = 1;; ++n) {
        const QString name = QStringLiteral("%1 %2").arg(prefix).arg(n);
        if (!taken.contains(name)) {
            return name;
        }
    }
}

QString nextCopyName(const QString& format, const QString& original, const QList<QString>& taken,
                     qsizetype maxLength) {
    // As above, one of the first taken.size() + 1 names is free.
    for (qsizetype n = 1;; ++n) {
        const QString number = n == 1 ? QString() : QStringLiteral(" %1").arg(n);
        const qsizetype room = maxLength - format.arg(QString()).size() - number.size();
        const QString name = format.arg(original.left(std::max<qsizetype>(room, 0)).trimmed()) + number;
        if (!taken.contains(name)) {
            return name;
        }
    }
}
