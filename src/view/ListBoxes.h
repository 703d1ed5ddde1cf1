#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

class QListWidget;

namespace tavik {

// Removes every later copy of an entry, keeping first occurrences in place.
void RemoveListBoxDuplicates(QListWidget *list);

// Adds each ID to the discovery list unless it is listed already: the effect of
// adding it and removing duplicates, without comparing every pair. The
// selection is kept.
void AddDiscovered(QListWidget *list, const QList<QByteArray> &ids);

// Lets the technician take entries out of a list: Delete (or Backspace)
// takes the selected ones, a double click the one clicked.
void MakeEntriesRemovable(QListWidget *list);

class TextListView;
// Appends lines to a list that holds at most maxEntries: the line that would
// pass the limit empties the list first.
void AppendBounded(TextListView *list, int maxEntries, const QStringList &lines);

} // namespace tavik
