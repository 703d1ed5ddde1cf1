#include "TextListView.h"

namespace tavik {

int LineListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant LineListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
        return m_lines.at(index.row());
    return {};
}

void LineListModel::append(const QString &line)
{
    const int row = int(m_lines.size());
    beginInsertRows(QModelIndex(), row, row);
    m_lines.append(line);
    endInsertRows();
}

void LineListModel::append(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    const int row = int(m_lines.size());
    beginInsertRows(QModelIndex(), row, row + int(lines.size()) - 1);
    m_lines.append(lines);
    endInsertRows();
}

void LineListModel::setLines(const QStringList &lines)
{
    const int oldCount = int(m_lines.size());
    const int newCount = int(lines.size());
    if (newCount < oldCount) {
        beginRemoveRows(QModelIndex(), newCount, oldCount - 1);
        m_lines.resize(newCount);
        endRemoveRows();
    }
    int firstChanged = -1, lastChanged = -1;
    for (int i = 0; i < qMin(oldCount, newCount); ++i) {
        if (m_lines.at(i) != lines.at(i)) {
            m_lines[i] = lines.at(i);
            if (firstChanged < 0)
                firstChanged = i;
            lastChanged = i;
        }
    }
    if (firstChanged >= 0)
        Q_EMIT dataChanged(index(firstChanged), index(lastChanged), {Qt::DisplayRole});
    if (newCount > oldCount) {
        beginInsertRows(QModelIndex(), oldCount, newCount - 1);
        m_lines.append(lines.mid(oldCount));
        endInsertRows();
    }
}

void LineListModel::clear()
{
    if (m_lines.isEmpty())
        return;
    beginResetModel();
    m_lines.clear();
    endResetModel();
}

TextListView::TextListView(QWidget *parent)
    : QListView(parent)
    , m_model(new LineListModel(this))
{
    setModel(m_model);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void TextListView::addItem(const QString &line)
{
    m_model->append(line);
    selectLast();
}

void TextListView::addItems(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    m_model->append(lines);
    selectLast();
}

int TextListView::ListIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TextListView::selectLast()
{
    const QModelIndex last = m_model->index(m_model->count() - 1);
    setCurrentIndex(last);
    scrollTo(last, QAbstractItemView::PositionAtBottom);
}

} // namespace tavik
