#pragma once

// The inspector's table for others: a CSV file (UTF-8, a header row, ISO 8601
// times, one row per device) and a survey report as PDF for handover (the
// installation's summary, then the table with level bars).

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>

namespace tavik {

class InspectorModel;

// The CSV text of the table, every device in the model's order.
// rows: the model's rows in the order shown (sorted, filtered); all rows
// in the model's order when empty.
QByteArray InspectorCsv(const InspectorModel &model, const QList<int> &rows = {});

// Told after each device written; false stops the writing (nothing is left
// behind).
using ExportProgress = std::function<bool(int done, int total)>;

struct ExportResult
{
    bool ok = false;
    bool cancelled = false;
    QString error; // for the user, when not ok and not cancelled
};

// Both write beside the file and rename into place: a failed or cancelled
// export leaves what was there whole. A pipe, device or folder in the file's
// place is refused.
ExportResult WriteInspectorCsv(const InspectorModel &model, const QString &path, const QList<int> &rows = {});

// A file name for an export of a visit: "Harbour office 2026-12-13 devices.csv".
// Characters no file system takes (/ \ : * ? " < > | and control characters)
// become "-", the site is kept to 60 characters, "unnamed site" when empty.
QString ExportFileName(const QString &site, const QDate &date, const QString &what, const QString &suffix);

struct ReportHeading
{
    QString producer; // the tool and its version
    QString source;   // where the traffic came from: the port, a replayed file
};
// Where the traffic came from, for the report's heading: "replay of <file>"
// (", times estimated ..." for a capture), "received on <device>", or nothing.
struct TrafficSource
{
    bool replayed = false; // a replay runs, or its tables are shown
    QString replayPath;
    bool timesEstimated = false;
    QString openDevice; // the open port's device; empty when none is open
};
QString SourceText(const TrafficSource &source);

ExportResult WriteSurveyReport(const InspectorModel &model, const QString &path, const ReportHeading &heading,
                               const ExportProgress &progress = {});

} // namespace tavik
