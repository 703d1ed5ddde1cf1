#include "presentation/InspectorExport.h"

#include <QDir>

#include "common/FileAccess.h"
#include "presentation/InspectorModel.h"

#include <QColor>
#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>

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

// A cell a spreadsheet would run as a formula (=, +, -, @, a tab or CR first:
// IDs from the radio, labels from the sensor list) gets a leading apostrophe,
// as the common guidance has it; a plain number stays a number. A cell with a
// separator, a quote, a line break or any control character is quoted.
QByteArray csvField(const QString &text)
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

ExportResult refuseTarget(const QString &path)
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

ExportResult failed(const QSaveFile &file)
{
    ExportResult result;
    result.error = QStringLiteral("The file cannot be written: %1").arg(file.errorString());
    return result;
}

// Where a level sits on a bar from -100 dBm (empty) to -40 dBm (full).
double barFraction(int level)
{
    return std::clamp((double(level) + 100.0) / 60.0, 0.0, 1.0);
}

// Lays the report out page by page, in points.
class ReportPainter
{
public:
    ReportPainter(QPdfWriter &pdf, QPainter &painter)
        : m_pdf(pdf)
        , m_p(painter)
    {
        const QRect area = pdf.pageLayout().paintRectPixels(pdf.resolution());
        m_width = area.width();
        m_height = area.height();
    }

    int width() const { return m_width; }

    // Room for h more points on the page, or a new page.
    bool room(int h)
    {
        if (m_y + h <= m_height)
            return true;
        m_pdf.newPage();
        m_y = 0;
        return false;
    }

    void heading(const QString &text, int size)
    {
        QFont f = m_p.font();
        f.setPointSize(size);
        f.setBold(true);
        const int h = QFontMetrics(f).height() + 4;
        room(h + 16);
        m_y += 6;
        m_p.setFont(f);
        m_p.drawText(QRect(0, m_y, m_width, h), Qt::AlignLeft | Qt::AlignVCenter, text);
        m_y += h;
        body();
    }

    void line(const QString &text)
    {
        const int h = QFontMetrics(m_p.font()).height() + 2;
        room(h);
        m_p.drawText(QRect(0, m_y, m_width, h), Qt::AlignLeft | Qt::AlignVCenter, text);
        m_y += h;
    }

    void body(int size = 9, bool bold = false)
    {
        QFont f = m_p.font();
        f.setPointSize(size);
        f.setBold(bold);
        m_p.setFont(f);
    }

    // One row of cells; a cell with a level gets a bar in its class colour.
    struct Cell
    {
        QString text;
        std::optional<int> level;
    };
    void row(const QList<int> &widths, const QList<Cell> &cells, int h)
    {
        int x = 0;
        const QFontMetrics fm(m_p.font());
        for (qsizetype i = 0; i < cells.size() && i < widths.size(); ++i) {
            const int w = widths.at(i);
            const Cell &c = cells.at(i);
            int textX = x;
            if (c.level) {
                const int barW = 32;
                const QRect bar(x, m_y + 3, barW, h - 6);
                m_p.setPen(Qt::NoPen);
                m_p.fillRect(bar, QColor(230, 230, 230));
                m_p.fillRect(QRect(bar.topLeft(), QSize(int(barW * barFraction(*c.level)), bar.height())),
                             classQColor(colourClassOf(*c.level)));
                m_p.setPen(Qt::black);
                textX += barW + 4;
            }
            m_p.drawText(QRect(textX, m_y, w - (textX - x) - 4, h), Qt::AlignLeft | Qt::AlignVCenter,
                         fm.elidedText(c.text, Qt::ElideRight, w - (textX - x) - 4));
            x += w;
        }
        m_y += h;
    }

    void rule()
    {
        m_p.setPen(QColor(160, 160, 160));
        m_p.drawLine(0, m_y, m_width, m_y);
        m_p.setPen(Qt::black);
        m_y += 2;
    }

    void gap(int h) { m_y += h; }

private:
    QPdfWriter &m_pdf;
    QPainter &m_p;
    int m_width = 0;
    int m_height = 0;
    int m_y = 0;
};

} // namespace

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
            csv += csvField(fields.at(i));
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
        if (row < 0 || row >= model.rowCount())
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
    ExportResult result = refuseTarget(path);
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

ExportResult WriteSurveyReport(const InspectorModel &model, const QString &path, const ReportHeading &heading,
                               const ExportProgress &progress)
{
    ExportResult result = refuseTarget(path);
    if (!result.error.isEmpty())
        return result;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file);
    const int total = model.rowCount();
    {
        QPdfWriter pdf(&file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        pdf.setResolution(72); // one unit a point
        pdf.setTitle(QStringLiteral("Survey report"));
        pdf.setCreator(heading.producer);
        QPainter painter;
        if (!painter.begin(&pdf)) {
            file.cancelWriting();
            result.error = QStringLiteral("The report cannot be drawn.");
            return result;
        }
        ReportPainter r(pdf, painter);
        const qint64 now = model.nowMs();
        const HealthCounts counts = model.counts();

        r.heading(QStringLiteral("Survey report"), 16);
        r.body();
        r.line(QStringLiteral("Written %1 by %2.")
                   .arg(model.timeText(QDateTime::currentMSecsSinceEpoch()), heading.producer));
        if (!heading.source.isEmpty())
            r.line(QStringLiteral("Traffic: %1.").arg(heading.source));
        r.line(QStringLiteral("Health judged at %1; overdue after %2 silent, or three times a device's own interval, "
                              "counting only time in which the tool was listening.")
                   .arg(model.timeText(now), DurationText(model.overdueLimitMs())));
        if (model.timesEstimated())
            r.line(QStringLiteral("Times estimated: the capture holds no times; they were worked out from the line "
                                  "rate, and silence is not judged."));

        r.heading(QStringLiteral("Devices per health"), 12);
        r.line(QStringLiteral("Devices: %1").arg(counts.devices));
        r.line(QStringLiteral("OK: %1").arg(counts.ok));
        r.line(counts.overdueJudged ? QStringLiteral("Overdue: %1").arg(counts.overdue)
                                    : QStringLiteral("Overdue: not judged (the tool was not listening)"));
        r.line(QStringLiteral("Warnings: %1").arg(counts.warned));
        r.line(QStringLiteral("Not learned: %1").arg(counts.notLearned));
        r.line(QStringLiteral("Weak (Bad level): %1").arg(counts.weak));

        QList<int> heard;
        for (int row = 0; row < total; ++row) {
            if (model.record(row))
                heard << row;
        }
        std::stable_sort(heard.begin(), heard.end(),
                         [&](int a, int b) { return model.averageLevel(a) < model.averageLevel(b); });
        const QList<int> summaryWidths = {70, 150, 120, r.width() - 340};
        r.heading(QStringLiteral("The weakest five"), 12);
        if (heard.isEmpty())
            r.line(QStringLiteral("No device heard."));
        for (int i = 0; i < qMin<int>(5, int(heard.size())); ++i) {
            const int row = heard.at(i);
            r.room(16);
            r.row(summaryWidths,
                  {{QString::fromLatin1(model.idAt(row)), std::nullopt},
                   {QStringLiteral("%1 dBm").arg(model.averageLevel(row)), model.averageLevel(row)},
                   {model.zoneText(row), std::nullopt},
                   {model.healthText(row), std::nullopt}},
                  16);
        }

        r.heading(QStringLiteral("Overdue"), 12);
        int overdue = 0;
        for (int row = 0; row < total; ++row) {
            const DeviceRecord *d = model.record(row);
            if (!d || !(model.problems(row) & Overdue))
                continue;
            ++overdue;
            r.room(16);
            r.row(summaryWidths,
                  {{QString::fromLatin1(model.idAt(row)), std::nullopt},
                   {QStringLiteral("silent %1").arg(DurationText(model.silentMs(row))), std::nullopt},
                   {model.zoneText(row), std::nullopt},
                   {QStringLiteral("last heard %1").arg(model.timeText(d->lastHeardMs)), std::nullopt}},
                  16);
        }
        if (overdue == 0)
            r.line(counts.overdueJudged ? QStringLiteral("None.") : QStringLiteral("Not judged."));

        r.heading(QStringLiteral("All devices"), 12);
        const int w = r.width();
        const QList<int> widths = {40, 54, 62, 72, 80, 40, 80, w - 428};
        auto header = [&] {
            r.body(8, true);
            r.row(widths,
                  {{QStringLiteral("ID"), {}},
                   {QStringLiteral("Type"), {}},
                   {QStringLiteral("Zone"), {}},
                   {QStringLiteral("Status"), {}},
                   {QStringLiteral("Level"), {}},
                   {QStringLiteral("Packets"), {}},
                   {QStringLiteral("Last heard"), {}},
                   {QStringLiteral("Health"), {}}},
                  14);
            r.rule();
            r.body(8);
        };
        r.room(32);
        header();
        for (int row = 0; row < total; ++row) {
            if (!r.room(14))
                header();
            const DeviceRecord *d = model.record(row);
            auto text = [&](int column) { return model.data(model.index(row, column)).toString(); };
            r.row(widths,
                  {{text(InspectorModel::Id), {}},
                   {text(InspectorModel::Type), {}},
                   {text(InspectorModel::Zone), {}},
                   {text(InspectorModel::Status), {}},
                   {d ? QStringLiteral("%1 dBm").arg(model.averageLevel(row)) : QString(),
                    d ? std::optional<int>(model.averageLevel(row)) : std::nullopt},
                   {text(InspectorModel::Packets), {}},
                   {d ? QDateTime::fromMSecsSinceEpoch(d->lastHeardMs).toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                      : QString(),
                    {}},
                   {text(InspectorModel::Health), {}}},
                  14);
            if (progress && !progress(row + 1, total)) {
                painter.end();
                file.cancelWriting();
                result.cancelled = true;
                return result;
            }
        }
        if (!painter.end()) {
            file.cancelWriting();
            result.error = QStringLiteral("The report cannot be drawn.");
            return result;
        }
    }
    QString error;
    if (!commitChecked(file, &error)) {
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

QString SourceText(const TrafficSource &source)
{
    const QString replayed = QDir::toNativeSeparators(source.replayPath);
    if (source.timesEstimated)
        return QStringLiteral("replay of %1, times estimated (a capture holds none)").arg(replayed);
    if (!source.openDevice.isEmpty())
        return QStringLiteral("received on %1").arg(QDir::toNativeSeparators(source.openDevice));
    if (source.replayed)
        return QStringLiteral("replay of %1").arg(replayed);
    return QString();
}

} // namespace tavik
