#include "presentation/InspectorExport.h"

#include "common/FileAccess.h"
#include "presentation/InspectorModel.h"

#include <QRegularExpression>

#include <algorithm>

namespace tavik {

namespace {

const QList<int> CsvColumns = {
    InspectorModel::Id,          InspectorModel::Type,        InspectorModel::Zone,       InspectorModel::Status,
    InspectorModel::Level,       InspectorModel::Path1Latest, InspectorModel::Path1Best,  InspectorModel::Path1Worst,
    InspectorModel::Path2Latest, InspectorModel::Path2Best,   InspectorModel::Path2Worst, InspectorModel::Packets,
    InspectorModel::FirstHeard,  InspectorModel::LastHeard,   InspectorModel::LastAlarm,  InspectorModel::Interval,
    InspectorModel::Health,
};

bool isPlainNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    return number.match(text).hasMatch();
}

} // namespace

// A cell a spreadsheet would run as a formula (=, +, -, @, a tab or CR first:
// IDs from the radio, labels from the sensor list) gets a leading apostrophe,
// as the common guidance has it; a plain number stays a number. A cell with a
// separator, a quote, a line break or any control character is quoted.
QByteArray CsvField(const QString &text)
{
    QString cell = text;
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!cell.isEmpty() && formulaStarts.contains(cell.front()) && !isPlainNumber(cell))
        cell.prepend(QLatin1Char('\''));
    const bool quote = std::any_of(cell.cbegin(), cell.cend(), [](QChar c) {
        return c == QLatin1Char(',') || c == QLatin1Char('"') || c.category() == QChar::Other_Control;
    });
    QByteArray bytes = cell.toUtf8();
    if (!quote)
        return bytes;
    bytes.replace('"', "\"\"");
    return '"' + bytes + '"';
}

ExportResult RefuseExportTarget(const QString &path)
{
    ExportResult result;
    if (isSymbolicLink(path))
        result.error = QStringLiteral("The file cannot be written: it is not a regular file (a symbolic link is in "
                                      "its place).");
    else if (!isRegularOrMissing(path))
        result.error = QStringLiteral("The file cannot be written: it is not a regular file (a pipe, a device or a "
                                      "folder is in its place).");
    return result;
}

QByteArray InspectorCsv(const InspectorModel &model, const QList<int> &shownRows)
{
    // UTF-8 with its byte-order mark: spreadsheet programs then read accented labels right.
    QByteArray csv("\xEF\xBB\xBF");
    QStringList header;
    for (const int column : CsvColumns) {
        QString title = model.headerData(column, Qt::Horizontal).toString();
        if (column == InspectorModel::Level ||
            (column >= InspectorModel::Path1Latest && column <= InspectorModel::Path2Worst))
            title += QStringLiteral(" (dBm)");
        if (column == InspectorModel::Interval)
            title += QStringLiteral(" (s)");
        header << title;
    }
    // Whether the times were received, or worked out for a capture that holds none.
    header << QStringLiteral("Times");
    const QString times = model.timesEstimated() ? QStringLiteral("estimated") : QStringLiteral("received");
    auto appendRow = [&csv](const QStringList &fields) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                csv += ',';
            csv += CsvField(fields.at(i));
        }
        csv += "\r\n";
    };
    appendRow(header);
    QList<int> rows = shownRows;
    if (rows.isEmpty()) {
        for (int row = 0; row < model.rowCount(); ++row)
            rows << row;
    }
    for (const int row : std::as_const(rows)) {
        // The last visit's devices not heard now are no devices of this one.
        if (row < 0 || row >= model.rowCount() || model.isMissing(row))
            continue;
        QStringList fields;
        for (const int column : CsvColumns)
            fields << model.data(model.index(row, column), InspectorModel::ExportRole).toString();
        fields << times;
        appendRow(fields);
    }
    return csv;
}

ExportResult WriteInspectorCsv(const InspectorModel &model, const QString &path, const QList<int> &rows)
{
    ExportResult result = RefuseExportTarget(path);
    if (!result.error.isEmpty())
        return result;
    QString error;
    if (!saveWhole(path, InspectorCsv(model, rows), &error)) {
        result.error = QStringLiteral("The file cannot be written: %1").arg(error);
        return result;
    }
    result.ok = true;
    return result;
}

QString ExportFileName(const QString &site, const QDate &date, const QString &what, const QString &suffix)
{
    QString name;
    for (const QChar c : site.simplified()) {
        const bool refused = c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                             QStringLiteral("/\\:*?\"<>|").contains(c);
        name += refused ? QLatin1Char('-') : c;
    }
    name = name.left(60).trimmed();
    // A name of dots alone is no file name anywhere.
    if (name.isEmpty() || name.count(QLatin1Char('.')) == name.size())
        name = QStringLiteral("unnamed site");
    return QStringLiteral("%1 %2 %3.%4").arg(name, date.toString(Qt::ISODate), what, suffix);
}

} // namespace tavik
