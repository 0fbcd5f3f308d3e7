#pragma once

#include <QList>
#include <QString>

// The name the program gives a new item: "<prefix> n" with the lowest n from 1 for which no
// name in `taken` is that text, so a new item never repeats a name on its list.
QString nextDefaultName(const QString& prefix, const QList<QString>& taken);
