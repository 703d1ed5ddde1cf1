#include "view/ListBoxes.h"

#include "controls/TextListView.h"

#include <QListWidget>
#include <QSet>

namespace tavik {

void RemoveListBoxDuplicates(QListWidget *list)
{
    QSet<QString> seen;
    for (int i = 0; i < list->count();) {
        const QString text = list->item(i)->text();
        if (seen.contains(text)) {
            delete list->takeItem(i);
        } else {
            seen.insert(text);
            ++i;
        }
    }
}

void AddDiscovered(QListWidget *list, const QList<QByteArray> &ids)
{
    if (ids.isEmpty())
        return;
    QSet<QString> listed;
    for (int i = 0; i < list->count(); ++i)
        listed.insert(list->item(i)->text());
    for (const QByteArray &id : ids) {
        const QString text = QString::fromLatin1(id);
        if (listed.contains(text))
            continue;
        listed.insert(text);
        list->addItem(text);
    }
}

void AppendBounded(TextListView *list, int maxEntries, const QStringList &lines)
{
    QStringList batch;
    int count = list->ListCount();
    for (const QString &line : lines) {
        if (count >= maxEntries) {
            list->Clear();
            batch.clear();
            count = 0;
        }
        batch.append(line);
        ++count;
    }
    list->addItems(batch);
}

} // namespace tavik
