/*
 * Edits list boxes in place: takes entries out by key or double click, drops duplicates, adds
 * newly found IDs and appends lines under a limit. The functions share no state; each works from
 * what the list holds when it is called.
 */
#include "view/ListBoxes.h"

#include "controls/TextListView.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QSet>

namespace tavik {

namespace {
class EntryRemover : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Delete && key != Qt::Key_Backspace)
            return false;
        // The cast is unchecked, so the filter may be installed on a QListWidget only.
        auto *list = static_cast<QListWidget *>(watched);
        QList<QListWidgetItem *> items = list->selectedItems();
        if (items.isEmpty() && list->currentItem())
            items << list->currentItem();
        // Deleting an item also takes it out of its list.
        qDeleteAll(items);
        return true;
    }
};
} // namespace

void MakeEntriesRemovable(QListWidget *list)
{
    list->installEventFilter(new EntryRemover(list));
    list->setToolTip(QStringLiteral("Delete or a double click takes the selected entry out"));
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [](QListWidgetItem *item) { delete item; });
}

void RemoveListBoxDuplicates(QListWidget *list)
{
    QSet<QString> seen;
    // The index stays put after a removal, since the next entry moves into its place.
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
        // Lines in the batch count as listed. With a limit of 3 and 2 entries, adding a, b, c: a
        // makes 3, b empties list and batch, and b and c remain.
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
