#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>

namespace tavik {

// A list of text lines behind a list view. Appending costs the same whether
// the list holds ten lines or thirty thousand.
class LineListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void append(const QString &line);
    void append(const QStringList &lines);
    // Replaces the contents, touching only the rows that differ in number.
    void setLines(const QStringList &lines);
    void clear();

    int count() const { return int(m_lines.size()); }
    const QString &line(int i) const { return m_lines.at(i); }
    const QStringList &lines() const { return m_lines; }

private:
    QStringList m_lines;
};

// The list box of the main window: a view with its own line model.
class TextListView : public QListView
{
    Q_OBJECT

public:
    explicit TextListView(QWidget *parent = nullptr);

    LineListModel *lines() const { return m_model; }
    int ListCount() const { return m_model->count(); }
    QString List(int i) const { return m_model->line(i); }

    // Appends and makes the newest line the selected one, scrolled into view.
    void addItem(const QString &line);
    void addItems(const QStringList &lines);
    void Clear() { m_model->clear(); }
    // Index of the selected line, -1 when none.
    int ListIndex() const;

private:
    void selectLast();

    LineListModel *m_model;
};

} // namespace tavik

using tavik::TextListView;
