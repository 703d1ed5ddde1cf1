#pragma once

#include <QByteArray>
#include <QList>

class QListWidget;

namespace tavik {

// Removes every later copy of an entry, keeping first occurrences in place.
void RemoveListBoxDuplicates(QListWidget *list);

// Adds each ID to the discovery list unless it is listed already: the effect of
// adding it and removing duplicates, without comparing every pair. The
// selection is kept.
void AddDiscovered(QListWidget *list, const QList<QByteArray> &ids);

} // namespace tavik
