#pragma once

#include <QList>
#include <QString>

// The name the program gives a new item: "<prefix> n" with the lowest n from 1 for which no
// name in `taken` is that text, so a new item never repeats a name on its list.
QString nextDefaultName(const QString& prefix, const QList<QString>& taken);
// The name of a copy of the item `original`: `format` (with %1 for the name, "%1 copy") filled
// in, then " n" with the lowest n from 2 when that is taken. The original's name is shortened
// so that the result has at most `maxLength` characters.
QString nextCopyName(const QString& format, const QString& original, const QList<QString>& taken,
                     qsizetype maxLength);
