/*
 * Builds the handover report as a text document, paints it page by page and writes it to a PDF
 * file. The live inspector and an archived visit are both reduced to ReportDevices first, so one
 * layout serves both. WriteHandoverReport opens the file and calls PrintHandoverReport, which has
 * HandoverDocument build the text and then draws the pages with their footers. The document is
 * measured for the device it is given, so it has to be drawn on that same device. A progress
 * callback that returns false stops the work, and a file already at the target stays as it was.
 */
#include "report/HandoverReport.h"

#include "common/Basic.h"
#include "common/FileAccess.h"
#include "data/DeviceHealth.h"
#include "data/SensorTypes.h"
#include "presentation/ColourRule.h"
#include "presentation/InspectorModel.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <QTextTable>

#include <algorithm>

namespace tavik {

namespace {

// The object type and the property carry a level from Writer::levelBar to LevelBar::drawObject
// inside a character format. Both start from the values Qt leaves to applications.
constexpr int LevelBarType = QTextFormat::UserObject + 1;
constexpr int LevelProperty = QTextFormat::UserProperty + 1;

// The bars run from -100 dBm (empty) to -40 dBm (full).
double barFraction(int level)
{
    // A level of -70 gives 30 / 60 = 0.5. Levels outside the range are clamped, so the filled part
    // never leaves the bar.
    return std::clamp((double(level) + 100.0) / 60.0, 0.0, 1.0);
}

// A level bar in the text: drawn as two rectangles in the class colour, so
// it stays sharp on paper and adds nothing to the text read from the file.
class LevelBar : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    LevelBar(qreal point, QObject *parent)
        : QObject(parent)
        , m_point(point)
    {
    }

    // The layout counts in pixels of its paint device, so the bar's 28 by 7 points are scaled
    // here.
    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &) override { return {28 * m_point, 7 * m_point}; }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format) override
    {
        const int level = format.property(LevelProperty).toInt();
        // The layout goes on painting with this painter, so its state is put back afterwards.
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->fillRect(rect, QColor(225, 225, 225));
        QRectF filled = rect;
        filled.setWidth(rect.width() * barFraction(level));
        painter->fillRect(filled, classQColor(colourClassOf(level)));
        painter->restore();
    }

private:
    // Device pixels per point, as HandoverDocument works it out.
    qreal m_point;
};

QString dateText(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd"));
}

QString timeText(const QDateTime &t)
{
    return t.toString(QStringLiteral("HH:mm"));
}

// The result is in local time, which fromMSecsSinceEpoch gives when no zone is named.
QString dateTimeText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// A device in the order the report prints them.
struct DeviceLine
{
    // Points into the devices of the ReportDevices being printed, which must outlive the line and
    // must not grow meanwhile.
    const ReportDevice *device = nullptr;
    int zone = 0; // 1 to 49; 0 when none
    QByteArray id;
};

// Writes the document with a cursor; sizes in points.
class Writer
{
public:
    explicit Writer(QTextDocument &doc)
        : m_cursor(&doc)
    {
    }

    // Gives out the cursor itself and not a copy: text inserted through it has to move the same
    // position that block() and table() go on from.
    QTextCursor &cursor() { return m_cursor; }

    QTextCharFormat text(qreal size = 9, bool bold = false) const
    {
        QTextCharFormat f;
        f.setFontPointSize(size);
        f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        f.setFontStyleStrategy(QFont::PreferNoShaping);
        return f;
    }

    void block(qreal spaceBefore = 0, qreal spaceAfter = 0)
    {
        QTextBlockFormat b;
        b.setTopMargin(css(spaceBefore));
        b.setBottomMargin(css(spaceAfter));
        // A new document already holds one empty block. The first call formats that block, as
        // inserting another would leave a blank line at the top of the report.
        if (m_first)
            m_cursor.setBlockFormat(b);
        else
            m_cursor.insertBlock(b);
        m_first = false;
    }

    void heading(const QString &title, qreal size)
    {
        // The space above grows with the title: a 12 point heading gets 10.8 points above it, and
        // 3 below like the others.
        block(size * 0.9, 3);
        m_cursor.insertText(title, text(size, true));
    }

    void paragraph(const QString &line, qreal size = 9, qreal spaceAfter = 1)
    {
        block(0, spaceAfter);
        m_cursor.insertText(line, text(size));
    }

    void levelBar(QTextCursor &at, int level) const
    {
        // The layout calls the registered handler for an object replacement character whose format
        // names the object type. The level travels in the same format, so the bar needs no other
        // storage.
        QTextCharFormat bar;
        bar.setObjectType(LevelBarType);
        bar.setProperty(LevelProperty, level);
        at.insertText(QString(QChar::ObjectReplacementCharacter), bar);
    }

    // A table of the given column widths (percent of the page), one header
    // row repeated on every page when header is set. The cursor goes on after it.
    QTextTable *table(int rows, const QList<qreal> &widths, bool header, bool border)
    {
        QTextTableFormat f;
        QList<QTextLength> columns;
        for (const qreal w : widths)
            columns << QTextLength(QTextLength::PercentageLength, w);
        f.setColumnWidthConstraints(columns);
        f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        f.setCellPadding(css(2.5));
        f.setCellSpacing(0);
        f.setBorderCollapse(true);
        f.setBorder(border ? css(0.5) : 0);
        f.setBorderBrush(QColor(170, 170, 170));
        f.setBorderStyle(border ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
        f.setTopMargin(css(2));
        f.setBottomMargin(css(4));
        if (header)
            f.setHeaderRowCount(1);
        // An empty block keeps the table apart from the text before it.
        block();
        QTextTable *t = m_cursor.insertTable(rows, int(widths.size()), f);
        // The last cursor position is still inside the last cell. The step to the next block
        // leaves the table; without it the following text would land in that cell.
        m_cursor = t->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
        return t;
    }

    void cell(QTextTable *t, int row, int column, const QString &value, qreal size = 8, bool bold = false) const
    {
        // Text goes in at the start of the cell, so a second call for the same cell would put its
        // text before the first.
        QTextCursor c = t->cellAt(row, column).firstCursorPosition();
        c.insertText(value, text(size, bold));
    }

    // Fills row 0, which is part of the row count given to table(): callers ask for one row more
    // than they have data. There must not be more titles than columns.
    void headerRow(QTextTable *t, const QStringList &titles) const
    {
        for (qsizetype i = 0; i < titles.size(); ++i) {
            QTextTableCell cell = t->cellAt(0, int(i));
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            f.setBackground(QColor(235, 235, 235));
            cell.setFormat(f);
            this->cell(t, 0, int(i), titles.at(i), 8, true);
        }
    }

    // A level with its bar; under it, in smaller type, what else is known.
    void levelCell(QTextTable *t, int row, int column, std::optional<int> level, const QString &under = {}) const
    {
        QTextCursor c = t->cellAt(row, column).firstCursorPosition();
        // An unknown level prints a dash with no bar, and the text meant to go under it is left
        // out too.
        if (!level) {
            c.insertText(QStringLiteral("-"), text(8));
            return;
        }
        levelBar(c, *level);
        c.insertText(QStringLiteral(" %1").arg(*level), text(8));
        // A line separator breaks the line without starting a new block, so the cell stays one
        // paragraph.
        if (!under.isEmpty())
            c.insertText(QString(QChar::LineSeparator) + under, text(6.5));
    }

    // The text engine takes margins, paddings and borders in pixels of 1/96
    // inch and scales them to the device itself.
    static qreal css(qreal points) { return points * 96.0 / 72.0; }

private:
    QTextCursor m_cursor;
    bool m_first = true;
};

QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// Gives the date and the times in one string with a tab between them, where HandoverDocument
// splits it into two facts. A visit without a valid end is measured up to the time of writing, and
// the words say so.
QString visitTimes(const Visit &v, const QDateTime &written)
{
    const QDateTime end = v.end.isValid() ? v.end : written;
    QString date = dateText(v.start);
    // A visit that runs past midnight names both days; with one date, "22:00 to 01:00" would seem
    // to run backwards.
    if (dateText(end) != date)
        date += QStringLiteral(" to ") + dateText(end);
    // An end before the start, as after the clock was set back, counts as no time instead of a
    // negative span.
    const QString span = DurationText(qMax<qint64>(0, v.start.msecsTo(end)));
    const QString times =
        v.end.isValid() ? QStringLiteral("%1 to %2 (%3)").arg(timeText(v.start), timeText(v.end), span)
                        : QStringLiteral("from %1, still going when written (%2 so far)").arg(timeText(v.start), span);
    return date + QLatin1Char('\t') + times;
}

// Notes keep their lines (at most 40, each on its own).
QString NotesText(const QString &notes)
{
    QStringList lines;
    for (const QString &line : notes.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")))) {
        const QString shown = OneLineText(line, 2000);
        // Blank lines are dropped and do not count towards the 40. Lines after the fortieth kept
        // one are left out.
        if (!shown.isEmpty() && lines.size() < 40)
            lines << shown;
    }
    return lines.join(QChar::LineSeparator);
}

// The zone number; "-" for none (the health says "Not learned" where known).
QString zoneCellText(int zone)
{
    return zone > 0 ? QString::number(zone) : QStringLiteral("-");
}

} // namespace

// Copies what the report needs, so the document is built without asking the model again. A device
// without a record stays unheard, and its levels and times keep their defaults. The counts are the
// inspector's own, not added up again here.
ReportDevices ReportDevicesOf(const InspectorModel &model)
{
    ReportDevices r;
    r.devices.reserve(model.rowCount());
    for (int row = 0; row < model.rowCount(); ++row) {
        // Those of the last visit not heard now: in the report's own section.
        if (model.isMissing(row))
            continue;
        ReportDevice d;
        d.id = model.idAt(row);
        d.zone = model.zoneNumber(row);
        // For a device without a zone, zoneText may answer "not learned", which does not belong in
        // the label column.
        d.label = d.zone > 0 ? model.zoneText(row) : QString();
        d.type = model.data(model.index(row, InspectorModel::Type)).toString();
        d.health = model.healthText(row);
        if (const DeviceRecord *rec = model.record(row)) {
            d.heard = true;
            d.averageLevel = model.averageLevel(row);
            // The report prints the latest, best and worst levels; the last member of the path
            // stays empty.
            for (size_t path = 0; path < 2; ++path)
                d.paths[path] = {rec->paths[path].latest, rec->paths[path].best, rec->paths[path].worst, {}};
            d.packets = rec->packets;
            d.firstHeardMs = rec->firstHeardMs;
            d.lastHeardMs = rec->lastHeardMs;
            d.overdue = model.problems(row) & Overdue;
            d.silentMs = model.silentMs(row);
        }
        r.devices.append(d);
    }
    r.counts = model.counts();
    r.zonesLoaded = model.zoneTableLoaded();
    r.timesEstimated = model.timesEstimated();
    r.overdueLimitMs = model.overdueLimitMs();
    return r;
}

// The problems and counts are read back from the health texts, so the words looked for here must
// stay the ones the inspector writes. If one changed, its count would fall to 0 without an error.
ReportDevices ReportDevicesOf(const ArchivedVisit &visit)
{
    // As the inspector judged each device when the visit was saved; its
    // health text names the problems it had.
    ReportDevices r;
    // Without a valid end there is no moment to measure silence up to; the 0 then makes silentMs 0
    // for each device. Otherwise silence is the plain time from the last packet to the end, not
    // reduced to the time spent listening.
    const qint64 endMs = visit.end.isValid() ? visit.end.toMSecsSinceEpoch() : 0;
    for (const ArchivedDevice &a : visit.devices) {
        ReportDevice d;
        d.id = a.id;
        d.zone = a.zone;
        d.label = a.zoneLabel;
        d.type = a.type.isEmpty() ? QString() : SensorTypeShortText(a.type);
        d.health = a.health;
        d.heard = a.lastHeardMs > 0;
        d.averageLevel = a.averageLevel.value_or(0);
        d.paths = a.paths;
        d.packets = a.packets;
        d.firstHeardMs = a.firstHeardMs;
        d.lastHeardMs = a.lastHeardMs;
        // "Overdue, Weak" becomes two entries, so one device can add to several counts. It adds to
        // the OK count only when the whole text is "OK".
        const QStringList problems = a.health.split(QStringLiteral(", "));
        d.overdue = problems.contains(QStringLiteral("Overdue"));
        d.silentMs = d.heard && endMs > a.lastHeardMs ? endMs - a.lastHeardMs : 0;
        ++r.counts.devices;
        if (a.health == QLatin1String("OK"))
            ++r.counts.ok;
        if (d.overdue)
            ++r.counts.overdue;
        // A device with two or three of these warnings is still counted once.
        if (std::any_of(problems.cbegin(), problems.cend(), [](const QString &p) {
                return p == QLatin1String(WarningName(LowBattery)) || p == QLatin1String(WarningName(Supervision)) ||
                       p == QLatin1String(WarningName(Tamper));
            }))
            ++r.counts.warned;
        if (problems.contains(QStringLiteral("Not learned")))
            ++r.counts.notLearned;
        if (problems.contains(QStringLiteral("Weak")))
            ++r.counts.weak;
        // One device that was not judged is enough to make the whole report say that silence was
        // not judged.
        if (a.health == QLatin1String("not judged"))
            r.counts.overdueJudged = false;
        r.devices.append(d);
    }
    r.zonesLoaded = !visit.zones.isEmpty();
    r.timesEstimated = visit.source.timesEstimated;
    return r;
}

// Fills in the visit and its listening time only. The time written, the producer and the
// comparison with an earlier visit are not set here.
ReportContext ArchivedReportContext(const ArchivedVisit &visit)
{
    ReportContext context;
    context.visit = Visit{visit.details, visit.source, visit.start, visit.end, visit.id, -1, visit.walkTest};
    context.listenedMs = visit.listenedMs;
    return context;
}

// This overload and the next two copy the inspector model into ReportDevices, then hand over to
// the functions of the same name that take those.
std::unique_ptr<QTextDocument> HandoverDocument(const InspectorModel &model, const ReportContext &context,
                                                QPagedPaintDevice &device, const ExportProgress &progress)
{
    return HandoverDocument(ReportDevicesOf(model), context, device, progress);
}

ExportResult PrintHandoverReport(const InspectorModel &model, const ReportContext &context, QPagedPaintDevice &device,
                                 const ExportProgress &progress)
{
    return PrintHandoverReport(ReportDevicesOf(model), context, device, progress);
}

ExportResult WriteHandoverReport(const InspectorModel &model, const ReportContext &context, const QString &path,
                                 const ExportProgress &progress)
{
    return WriteHandoverReport(ReportDevicesOf(model), context, path, progress);
}

// Returns -1 for unknown, when there is no visit or its times were worked out. A replay counts all
// listening from 0 up to nowMs; a live visit counts what lies between its start and its end, or
// nowMs while it has no end.
qint64 VisitListenedMs(const std::optional<Visit> &visit, const DeviceHealth &health, qint64 nowMs, bool timesEstimated)
{
    if (!visit || timesEstimated)
        return -1;
    if (visit->isReplay())
        return health.listenedMs(0, nowMs);
    const qint64 end = visit->end.isValid() ? visit->end.toMSecsSinceEpoch() : nowMs;
    return health.listenedMs(visit->start.toMSecsSinceEpoch(), end);
}

// The same line serves as the PDF's title and as the footer of each page. Without a visit,
// SiteText is given empty details.
QString ReportTitle(const ReportContext &context)
{
    return QStringLiteral("Handover report: %1")
        .arg(OneLineText(SiteText(context.visit.value_or(Visit{}).details), 120));
}

// Returns null when the progress callback asks to stop, so callers must test the result before
// using it.
std::unique_ptr<QTextDocument> HandoverDocument(const ReportDevices &model, const ReportContext &context,
                                                QPagedPaintDevice &device, const ExportProgress &progress)
{
    auto doc = std::make_unique<QTextDocument>();
    // Text is measured at this device's resolution, so lines break and pages end where they will
    // when drawn.
    doc->documentLayout()->setPaintDevice(&device);
    // Pixels per point: 1200 dpi gives 16.67. Fonts are set in points and scaled by Qt, while the
    // page and the bars need this factor.
    const qreal point = device.logicalDpiY() / 72.0;
    const QRectF area = device.pageLayout().paintRectPixels(device.logicalDpiX());
    // The text gets a page 22 points shorter than the printable area. PrintHandoverReport draws
    // the footer in the strip this leaves.
    const qreal footer = 22 * point;
    doc->setPageSize(QSizeF(area.width(), area.height() - footer));
    // The margins around the page come from the device's page layout, so the document adds none.
    doc->setDocumentMargin(0);
    QTextOption wrap;
    // A long word without blanks is broken inside the word rather than running out of a narrow
    // column.
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(wrap);
    QFont font = doc->defaultFont();
    font.setPointSizeF(9);
    // No ligatures where a script does without: "ffi" stays three letters for
    // whoever copies or searches the text. Scripts that need shaping keep it.
    font.setStyleStrategy(QFont::PreferNoShaping);
    doc->setDefaultFont(font);
    // The handler is a child of the document, so it lives as long as the layout that calls it and
    // is deleted with it.
    doc->documentLayout()->registerHandler(LevelBarType, new LevelBar(point, doc.get()));
    doc->setMetaInformation(QTextDocument::DocumentTitle, QStringLiteral("Handover report"));

    // Otherwise each insertion below would also be recorded for undo.
    doc->setUndoRedoEnabled(false);
    Writer w(*doc);
    // Laid out once at the end, not after every insertion.
    w.cursor().beginEditBlock();
    // Without a visit an empty one stands in, so the customer, technician and repeater print as
    // dashes. Whether a time is printed still depends on context.visit itself.
    const Visit visit = context.visit.value_or(Visit{});
    const VisitDetails &d = visit.details;

    w.block(0, 2);
    w.cursor().insertText(QStringLiteral("Handover report"), w.text(16, true));
    w.block(0, 6);
    w.cursor().insertText(OneLineText(SiteText(d)), w.text(12, true));

    // The visit: who, where, when, and where the traffic came from.
    QList<std::pair<QString, QString>> facts{
        {QStringLiteral("Site"), OneLineText(SiteText(d))},
        {QStringLiteral("Customer"), orDash(OneLineText(d.customer))},
        {QStringLiteral("Technician"), orDash(OneLineText(d.technician))},
        {QStringLiteral("Repeater ID"), orDash(OneLineText(d.repeaterId))},
    };
    if (context.visit) {
        const QStringList when = visitTimes(visit, context.written).split(QLatin1Char('\t'));
        facts.append({QStringLiteral("Date"), when.value(0)});
        facts.append({QStringLiteral("Time"), when.value(1)});
    } else {
        facts.append({QStringLiteral("Date"), dateText(context.written)});
    }
    // A negative listening time means unknown, as VisitListenedMs returns it; 0 is a real value
    // and is printed.
    facts.append({QStringLiteral("Listening"),
                  context.listenedMs >= 0
                      ? QStringLiteral("%1 with the repeater's traffic arriving").arg(DurationText(context.listenedMs))
                      : QStringLiteral("unknown")});
    facts.append({QStringLiteral("Source"), OneLineText(SourceText(visit.source), 1000)});
    // 0 means that no heard device has been met yet. Devices not heard are passed over, since
    // their times would pull the start of the span down to 0.
    qint64 firstMs = 0;
    qint64 lastMs = 0;
    for (const ReportDevice &r : model.devices) {
        if (r.heard) {
            firstMs = firstMs == 0 ? r.firstHeardMs : qMin(firstMs, r.firstHeardMs);
            lastMs = qMax(lastMs, r.lastHeardMs);
        }
    }
    if (lastMs > 0)
        facts.append({QStringLiteral("Traffic heard"),
                      QStringLiteral("%1 to %2%3")
                          .arg(dateTimeText(firstMs), dateTimeText(lastMs),
                               model.timesEstimated ? QStringLiteral(", times estimated") : QString())});
    if (!d.notes.trimmed().isEmpty())
        facts.append({QStringLiteral("Notes"), NotesText(d.notes)});
    facts.append({QStringLiteral("Written"), QStringLiteral("%1 by %2")
                                                 .arg(context.written.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                                      OneLineText(context.producer))});
    // The table is made with a fixed number of rows, so all facts are gathered before it.
    QTextTable *about = w.table(int(facts.size()), {20, 80}, false, false);
    for (qsizetype i = 0; i < facts.size(); ++i) {
        w.cell(about, int(i), 0, facts.at(i).first, 9, true);
        w.cell(about, int(i), 1, facts.at(i).second, 9);
    }

    // The devices in the order printed: by zone number (none last), then ID.
    const bool zonesLoaded = model.zonesLoaded;
    QList<DeviceLine> lines;
    lines.reserve(model.devices.size());
    for (const ReportDevice &r : model.devices)
        lines.append({&r, r.zone, r.id});
    std::sort(lines.begin(), lines.end(), [](const DeviceLine &a, const DeviceLine &b) {
        // Zones end at 49, so 1000 puts devices without one after all numbered zones. Zones 10,
        // none and 2 come out as 2, 10, none.
        const int za = a.zone > 0 ? a.zone : 1000;
        const int zb = b.zone > 0 ? b.zone : 1000;
        return za != zb ? za < zb : a.id < b.id;
    });
    auto labelOf = [&](const DeviceLine &l) { return l.zone > 0 ? OneLineText(l.device->label, 120) : QString(); };

    // The installation in a few lines.
    const HealthCounts &counts = model.counts;
    w.heading(QStringLiteral("Summary"), 12);
    w.paragraph(QStringLiteral("Devices: %1").arg(counts.devices));
    w.paragraph(QStringLiteral("OK: %1").arg(counts.ok));
    w.paragraph(QStringLiteral("Warnings (tamper, low battery, supervision): %1").arg(counts.warned));
    // With a negative limit the count stands alone, without the sentence on how it was judged,
    // which has to name the limit.
    if (counts.overdueJudged && model.overdueLimitMs < 0)
        w.paragraph(QStringLiteral("Overdue: %1").arg(counts.overdue));
    else if (counts.overdueJudged)
        w.paragraph(
            QStringLiteral("Overdue: %1 (judged over %2: silent for three times its own interval, or %3)")
                .arg(counts.overdue)
                .arg(context.listenedMs >= 0
                         ? QStringLiteral("the %1 of listening in this visit").arg(DurationText(context.listenedMs))
                         : QStringLiteral("the time the tool was listening"),
                     DurationText(model.overdueLimitMs)));
    else
        w.paragraph(QStringLiteral("Overdue: not judged (the tool was not listening when the report was written, "
                                   "or the times are estimated)"));
    // Without a zone table a count of 0 would read as if all devices were learned, so the line
    // says unknown.
    w.paragraph(zonesLoaded ? QStringLiteral("Not learned: %1").arg(counts.notLearned)
                            : QStringLiteral("Not learned: unknown, no zone table loaded"));
    w.paragraph(QStringLiteral("Weak (average level Bad): %1").arg(counts.weak));

    QList<DeviceLine> heard;
    for (const DeviceLine &l : std::as_const(lines)) {
        if (l.device->heard)
            heard << l;
    }
    // Levels are negative, so ascending order puts the weakest first: -92 before -70. The sort is
    // stable, which leaves devices of equal level in order of zone and ID.
    std::stable_sort(heard.begin(), heard.end(), [&](const DeviceLine &a, const DeviceLine &b) {
        return a.device->averageLevel < b.device->averageLevel;
    });
    // Percentages that add up to 100. The two short tables share them, so their columns line up on
    // the page.
    const QList<qreal> shortWidths{10, 30, 14, 22, 24};
    w.heading(QStringLiteral("The weakest five"), 11);
    if (heard.isEmpty()) {
        w.paragraph(QStringLiteral("No device heard."));
    } else {
        // With three devices heard, three are shown and the table gets four rows, the header
        // included.
        const int shown = int(qMin<qsizetype>(5, heard.size()));
        QTextTable *weakest = w.table(shown + 1, shortWidths, true, true);
        w.headerRow(weakest, {QStringLiteral("Zone"), QStringLiteral("Label"), QStringLiteral("ID"),
                              QStringLiteral("Average level (dBm)"), QStringLiteral("Health")});
        for (int i = 0; i < shown; ++i) {
            const DeviceLine &l = heard.at(i);
            w.cell(weakest, i + 1, 0, zoneCellText(l.zone));
            w.cell(weakest, i + 1, 1, labelOf(l));
            w.cell(weakest, i + 1, 2, QString::fromLatin1(l.id));
            w.levelCell(weakest, i + 1, 3, l.device->averageLevel);
            w.cell(weakest, i + 1, 4, l.device->health);
        }
    }

    w.heading(QStringLiteral("Overdue"), 11);
    QList<DeviceLine> overdue;
    for (const DeviceLine &l : std::as_const(lines)) {
        // The table prints when a device was last heard, so one that was never heard has no place
        // in it.
        if (l.device->heard && l.device->overdue)
            overdue << l;
    }
    // This test comes before the one for an empty list: when silence was not judged, "None." would
    // claim that no device is overdue.
    if (!counts.overdueJudged) {
        w.paragraph(QStringLiteral("Not judged."));
    } else if (overdue.isEmpty()) {
        w.paragraph(QStringLiteral("None."));
    } else {
        QTextTable *late = w.table(int(overdue.size()) + 1, shortWidths, true, true);
        w.headerRow(late, {QStringLiteral("Zone"), QStringLiteral("Label"), QStringLiteral("ID"),
                           QStringLiteral("Silent for"), QStringLiteral("Last heard")});
        for (qsizetype i = 0; i < overdue.size(); ++i) {
            const DeviceLine &l = overdue.at(i);
            const int r = int(i) + 1;
            w.cell(late, r, 0, zoneCellText(l.zone));
            w.cell(late, r, 1, labelOf(l));
            w.cell(late, r, 2, QString::fromLatin1(l.id));
            w.cell(late, r, 3, DurationText(l.device->silentMs));
            w.cell(late, r, 4, dateTimeText(l.device->lastHeardMs));
        }
    }

    // What changed since the site's last visit.
    if (context.sinceLast) {
        const VisitComparison &c = *context.sinceLast;
        w.heading(QStringLiteral("Since the last visit on %1").arg(dateText(c.lastStart)), 11);
        // One row of the table below. A device can have several, for instance "Weaker" and "New
        // warning"; the pointer is into the comparison's devices, which stay in place while the
        // rows are used.
        struct Line
        {
            QString change;
            const DeviceChange *device;
            QString detail;
        };
        QList<Line> changes;
        // Each kind has its own pass over the same devices, so the rows come out grouped: missing,
        // new, weaker, then warnings. Within a group the comparison's order is kept.
        for (const DeviceChange &change : c.devices) {
            if (change.kind == DeviceChange::Missing)
                changes.append({QStringLiteral("Missing"), &change,
                                QStringLiteral("last heard %1").arg(dateTimeText(change.lastHeardMs))});
        }
        for (const DeviceChange &change : c.devices) {
            if (change.kind == DeviceChange::New)
                changes.append({QStringLiteral("New"), &change, QString()});
        }
        for (const DeviceChange &change : c.devices) {
            // The margin is positive and a loss is negative: with a margin of 6, a change of -6 is
            // listed and one of -5 is not. A device without a known change is passed over.
            if (change.levelChange && *change.levelChange <= -VisitComparison::WeakerDb)
                changes.append({QStringLiteral("Weaker"), &change, QStringLiteral("%1 dB").arg(*change.levelChange)});
        }
        for (const DeviceChange &change : c.devices) {
            if (!change.newWarnings.isEmpty())
                changes.append({QStringLiteral("New warning"), &change, change.newWarnings.join(QStringLiteral(", "))});
            if (!change.stillWarnings.isEmpty())
                changes.append(
                    {QStringLiteral("Warning still there"), &change, change.stillWarnings.join(QStringLiteral(", "))});
        }
        if (changes.isEmpty()) {
            w.paragraph(QStringLiteral("No device missing or new, none %1 dB weaker, no new or lasting warning.")
                            .arg(VisitComparison::WeakerDb));
        } else {
            QTextTable *since = w.table(int(changes.size()) + 1, {20, 8, 26, 14, 32}, true, true);
            w.headerRow(since, {QStringLiteral("Change"), QStringLiteral("Zone"), QStringLiteral("Label"),
                                QStringLiteral("ID"), QStringLiteral("Detail")});
            for (qsizetype i = 0; i < changes.size(); ++i) {
                const Line &l = changes.at(i);
                const int r = int(i) + 1;
                w.cell(since, r, 0, l.change);
                w.cell(since, r, 1, zoneCellText(l.device->zone));
                w.cell(since, r, 2, l.device->zone > 0 ? OneLineText(l.device->zoneLabel, 120) : QString());
                w.cell(since, r, 3, QString::fromLatin1(l.device->id));
                w.cell(since, r, 4, l.detail);
            }
        }
    }

    // The walk test finished during the visit: every zone with its trip.
    if (visit.walkTest) {
        const WalkTestResult &walk = *visit.walkTest;
        w.heading(WalkTestSummary(walk), 11);
        w.paragraph(
            QStringLiteral("Each detector tripped and confirmed at the repeater, %1 to %2%3.")
                .arg(dateTimeText(walk.startMs), dateTimeText(walk.endMs),
                     walk.tamperToo ? QStringLiteral("; a zone passed only with its tamper seen as well") : QString()));
        // A walk test without zones still gets its heading and sentence, but no table.
        if (!walk.zones.isEmpty()) {
            QTextTable *zones = w.table(int(walk.zones.size()) + 1, {8, 26, 14, 22, 30}, true, true);
            w.headerRow(zones, {QStringLiteral("Zone"), QStringLiteral("Label"), QStringLiteral("ID"),
                                QStringLiteral("Level (dBm)"), QStringLiteral("Result")});
            for (qsizetype i = 0; i < walk.zones.size(); ++i) {
                const WalkTestZone &z = walk.zones.at(i);
                const int r = int(i) + 1;
                w.cell(zones, r, 0, zoneCellText(z.zone));
                w.cell(zones, r, 1, z.zone > 0 ? OneLineText(z.label, 120) : QString());
                w.cell(zones, r, 2, QString::fromLatin1(z.id));
                w.levelCell(zones, r, 3, z.level);
                // A weak signal is mentioned only for a zone that passed, a tamper only for one
                // that did not.
                w.cell(zones, r, 4,
                       z.passed
                           ? QStringLiteral("passed %1%2")
                                 .arg(QDateTime::fromMSecsSinceEpoch(z.passedMs).toString(QStringLiteral("HH:mm:ss")),
                                      z.weak ? QStringLiteral(", weak signal") : QString())
                           : QStringLiteral("not passed%1")
                                 .arg(z.tamperSeen ? QStringLiteral(" (tamper seen)") : QString()));
            }
        }
    }

    // What the bars and their colours mean.
    w.heading(QStringLiteral("Level classes"), 11);
    QTextTable *legend = w.table(3, {12, 88}, false, false);
    // One sample level from each class gives its bar the colour and length: -60 fills two thirds,
    // -75 five twelfths and -90 one sixth. The limits in the texts are written by hand and must be
    // changed together with colourClassOf.
    const std::array<std::pair<int, QString>, 3> classes{{
        {-60, QStringLiteral("Ideal: above -71 dBm")},
        {-75, QStringLiteral("Good: -71 to -80 dBm")},
        {-90, QStringLiteral("Bad: below -80 dBm")},
    }};
    for (int i = 0; i < 3; ++i) {
        QTextCursor c = legend->cellAt(i, 0).firstCursorPosition();
        w.levelBar(c, classes.at(size_t(i)).first);
        w.cell(legend, i, 1, classes.at(size_t(i)).second, 9);
    }
    w.paragraph(QStringLiteral("A bar runs from -100 dBm (empty) to -40 dBm (full). Levels are in dBm as the "
                               "repeater measured them on each receiver path: the latest, and under it the best "
                               "and the worst heard."),
                8);

    // Every device.
    w.heading(QStringLiteral("All devices (%1)").arg(lines.size()), 11);
    // Nine widths for the nine titles below, adding up to 100 percent. A new column needs a width,
    // a title and its own cell in the loop.
    QTextTable *all = w.table(int(lines.size()) + 1, {6, 11, 8, 12, 14, 14, 8, 13, 14}, true, true);
    w.headerRow(all, {QStringLiteral("Zone"), QStringLiteral("Label"), QStringLiteral("ID"), QStringLiteral("Type"),
                      QStringLiteral("Path 1 (dBm)"), QStringLiteral("Path 2 (dBm)"), QStringLiteral("Packets"),
                      QStringLiteral("Last heard"), QStringLiteral("Health")});
    const int total = int(lines.size());
    for (int i = 0; i < total; ++i) {
        const DeviceLine &l = lines.at(i);
        const int r = i + 1;
        const ReportDevice &rec = *l.device;
        w.cell(all, r, 0, zoneCellText(l.zone));
        w.cell(all, r, 1, labelOf(l));
        w.cell(all, r, 2, QString::fromLatin1(l.id));
        w.cell(all, r, 3, OneLineText(rec.type, 60));
        // The two paths fill columns 4 and 5. A device not heard gets a dash in both, whatever its
        // path fields hold.
        for (int path = 0; path < 2; ++path) {
            if (!rec.heard) {
                w.levelCell(all, r, 4 + path, std::nullopt);
                continue;
            }
            const ArchivedPath &levels = rec.paths[size_t(path)];
            QString under;
            // The second line appears only when both values are known; one alone is not printed.
            if (levels.best && levels.worst)
                under = QStringLiteral("best %1, worst %2").arg(*levels.best).arg(*levels.worst);
            w.levelCell(all, r, 4 + path, levels.latest, under);
        }
        w.cell(all, r, 6, QString::number(rec.packets));
        w.cell(all, r, 7, rec.heard ? dateTimeText(rec.lastHeardMs) : QStringLiteral("never"));
        w.cell(all, r, 8, rec.health);
        // Called after each finished row, so the last call reports total of total; with no devices
        // there is no call. Stopping here drops the unfinished document, open edit block included.
        if (progress && !progress(i + 1, total))
            return nullptr;
    }

    // Lines to sign, kept on one page with their heading.
    w.heading(QStringLiteral("Handed over"), 11);
    // The position lies at the end of the heading's block. It is noted before the table moves the
    // cursor on, and leads back to that block once the layout is known.
    const int signedAt = w.cursor().position();
    QTextTable *sign = w.table(1, {50, 50}, false, false);
    const QString rule = QStringLiteral("________________________________");
    // Three line breaks leave room for a signature above the rule.
    const QString between = QString(QChar::LineSeparator).repeated(3);
    w.cell(sign, 0, 0,
           QStringLiteral("Technician: %1").arg(orDash(OneLineText(d.technician, 120))) + between + rule +
               QChar(QChar::LineSeparator) + QStringLiteral("Signature and date"),
           9);
    w.cell(sign, 0, 1,
           QStringLiteral("Customer: %1").arg(orDash(OneLineText(d.customer, 120))) + between + rule +
               QChar(QChar::LineSeparator) + QStringLiteral("Signature and date"),
           9);
    // The layout is worked out when the edit block ends, and the rectangles asked for below depend
    // on it.
    w.cursor().endEditBlock();
    const QTextBlock heading = doc->findBlock(signedAt);
    const qreal pageHeight = doc->pageSize().height();
    const qreal top = doc->documentLayout()->blockBoundingRect(heading).top();
    const qreal bottom = doc->documentLayout()->frameBoundingRect(sign).bottom();
    // Compares the page where the heading starts with the one where the table ends. On pages 1000
    // high, 950 to 1040 gives pages 0 and 1, so a break is set. The 1 taken off keeps a table that
    // ends exactly at 1000 on page 0.
    if (int(top / pageHeight) != int((bottom - 1) / pageHeight)) {
        QTextBlockFormat breakBefore;
        breakBefore.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        // Merging adds the page break and leaves the heading's margins alone; setting the format
        // would replace them.
        QTextCursor(heading).mergeBlockFormat(breakBefore);
    }
    return doc;
}

// The result is ok, cancelled without an error text, or an error with one. Painting starts only
// after the document is complete, so a cancel comes before anything is drawn.
ExportResult PrintHandoverReport(const ReportDevices &model, const ReportContext &context, QPagedPaintDevice &device,
                                 const ExportProgress &progress)
{
    ExportResult result;
    const std::unique_ptr<QTextDocument> doc = HandoverDocument(model, context, device, progress);
    if (!doc) {
        result.cancelled = true;
        return result;
    }
    QPainter painter;
    if (!painter.begin(&device)) {
        result.error = QStringLiteral("The report cannot be drawn.");
        return result;
    }
    const qreal point = device.logicalDpiY() / 72.0;
    const QSizeF page = doc->pageSize();
    const int pages = doc->pageCount();
    QFont footerFont = doc->defaultFont();
    footerFont.setPointSizeF(7.5);
    const QString footerSite = ReportTitle(context);
    for (int n = 0; n < pages; ++n) {
        // The painter's begin has already opened the first page, so a new one is asked for from
        // the second on.
        if (n > 0 && !device.newPage()) {
            painter.end();
            result.error = QStringLiteral("The report cannot be drawn.");
            return result;
        }
        painter.save();
        // The document is one tall strip of pages. Moving the painter up by n page heights brings
        // page n to the top, and the rectangle limits drawing to it: with n = 2 and a height of
        // 1000, the part from 2000 to 3000.
        painter.translate(0, -n * page.height());
        doc->drawContents(&painter, QRectF(QPointF(0, n * page.height()), page));
        painter.restore();

        painter.save();
        painter.setFont(footerFont);
        painter.setPen(QColor(90, 90, 90));
        // The page height is that of the text alone. The line therefore starts 8 points below the
        // text and ends at 20 of the 22 points kept for the footer.
        const QRectF line(0, page.height() + 8 * point, page.width(), 12 * point);
        const QString number = QStringLiteral("Page %1 of %2").arg(n + 1).arg(pages);
        // Measured for the device, because the same point size takes a different number of pixels
        // on each.
        const QFontMetricsF fm(footerFont, &device);
        // The width of the number and a gap of 12 points are kept free at the right, so a long
        // site name is shortened instead of running into the page number.
        const qreal numberWidth = fm.horizontalAdvance(number) + 12 * point;
        painter.drawText(line.adjusted(0, 0, -numberWidth, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         fm.elidedText(footerSite, Qt::ElideRight, line.width() - numberWidth));
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, number);
        painter.restore();
    }
    // Ending the painter can still fail, so the result becomes ok only after it.
    if (!painter.end()) {
        result.error = QStringLiteral("The report cannot be drawn.");
        return result;
    }
    result.ok = true;
    return result;
}

ExportResult WriteHandoverReport(const ReportDevices &model, const ReportContext &context, const QString &path,
                                 const ExportProgress &progress)
{
    // An error text here refuses the path before any file is opened.
    ExportResult result = RefuseExportTarget(path);
    if (!result.error.isEmpty())
        return result;
    // QSaveFile writes to a temporary file and puts it in place of the target on commit. Until
    // then a report already at that path is untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = QStringLiteral("The file cannot be written: %1").arg(file.errorString());
        return result;
    }
    {
        // The inner block destroys the PDF writer, which writes into the file, before the file is
        // committed or given up.
        QPdfWriter pdf(&file);
        // Page size, margins and resolution are set before printing, because HandoverDocument
        // takes its measures from them.
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 12), QPageLayout::Millimeter);
        // As a printer lays it out: metrics at 72 dpi would round every line to whole points.
        pdf.setResolution(1200);
        pdf.setTitle(ReportTitle(context));
        pdf.setCreator(context.producer);
        result = PrintHandoverReport(model, context, pdf, progress);
    }
    if (!result.ok) {
        // The temporary file is discarded. The result already says whether the report was
        // cancelled or what failed.
        file.cancelWriting();
        return result;
    }
    QString error;
    // A failure to write may show only now, so a result that was ok is turned back into an error.
    if (!commitChecked(file, &error)) {
        result.ok = false;
        result.error = QStringLiteral("The file cannot be written: %1").arg(error);
    }
    return result;
}

} // namespace tavik

#include "HandoverReport.moc"
