#pragma once

// Visit > Sites...: the site archive, every site with its number of visits
// and the last, filtered as you type; the visits of the chosen site (date,
// technician, devices, problems, live or replay); a visit's report opened
// again, its records replayed from the traffic log while the log holds
// them; the site's history as CSV.

#include "archive/Archive.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tavik {

class Messenger;

struct SitesEnvironment
{
    Messenger *messenger = nullptr;
    // The file to write (caption, suggested name, filter); empty: cancelled.
    std::function<QString(QWidget *, const QString &, const QString &, const QString &)> chooseSaveFile;
    // Where a site's history is offered.
    std::function<QString(const QString &site)> suggestedPath;
    // An export was written to this file.
    std::function<void(const QString &path)> saved;
    // "Open Report...", "Replay Visit": the chosen visit's.
    std::function<void(const QUuid &visit)> openReport;
    std::function<void(const QUuid &visit)> replayVisit;
    QLocale locale;
};

class SitesWindow : public QWidget
{
    Q_OBJECT

public:
    SitesWindow(Archive &archive, SitesEnvironment env, QWidget *parent = nullptr);

    // Reads the sites again (a visit was saved).
    void reload();
    QTableWidget *sites() const { return m_sites; }
    QTableWidget *visits() const { return m_visits; }
    QString currentSite() const;
    // The chosen visit; null when none.
    QUuid currentVisit() const;

private:
    void filter(const QString &text);
    void showVisits();
    void exportHistory();
    void visitChosen();

    Archive &m_archive;
    SitesEnvironment m_env;
    QLineEdit *m_filter;
    QTableWidget *m_sites;
    QTableWidget *m_visits;
    QLabel *m_summary;
    QPushButton *m_export;
    QPushButton *m_report;
    QPushButton *m_replay;
};

} // namespace tavik
