#pragma once

// The inspector's table for others: a CSV file (UTF-8, a header row, ISO 8601
// times, one row per device), and what every export shares: its file name and
// the refusal of a target that is no regular file.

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

// A CSV field (RFC 4180): quoted when it holds a separator, a quote or a
// control character; a leading apostrophe when a spreadsheet would run it
// as a formula (=, +, -, @, a tab or CR first), a plain number excepted.
QByteArray CsvField(const QString &text);

// Told after each device written; false stops the writing (nothing is left
// behind).
using ExportProgress = std::function<bool(int done, int total)>;

struct ExportResult
{
    bool ok = false;
    bool cancelled = false;
    QString error; // for the user, when not ok and not cancelled
};

// Refuses a pipe, a device, a folder or a symbolic link in an export's
// place (ok is false and error says why); else an empty result.
ExportResult RefuseExportTarget(const QString &path);

// Written beside the file and renamed into place: a failed export leaves
// what was there whole. A pipe, device or folder in the file's place is refused.
ExportResult WriteInspectorCsv(const InspectorModel &model, const QString &path, const QList<int> &rows = {});

// A file name for an export of a visit: "Harbour office 2026-12-13 devices.csv".
// Characters no file system takes (/ \ : * ? " < > | and control characters)
// become "-", the site is kept to 60 characters, "unnamed site" when empty.
QString ExportFileName(const QString &site, const QDate &date, const QString &what, const QString &suffix);

} // namespace tavik
