#pragma once

// The handover report of a visit, for the customer: who, where and when; the
// traffic's source; the installation's health in a few lines (devices by
// health, the weakest five, the overdue ones); every device by zone with its
// levels per receiver path; the level classes; page numbers and lines to sign.
// Qt's text engine lays it out (tables whose header repeats on every page,
// texts that wrap) on any paged device: a PDF file or a printer.

#include "archive/ArchivedVisit.h"
#include "presentation/InspectorExport.h"
#include "presentation/InspectorModel.h"
#include "visits/Visit.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <memory>
#include <optional>

class QPagedPaintDevice;
class QTextDocument;

namespace tavik {

class DeviceHealth;
class InspectorModel;

struct ReportContext
{
    std::optional<Visit> visit; // none: no visit was begun
    // The time spent listening during the visit; unknown when negative.
    qint64 listenedMs = -1;
    QString producer; // the tool and its version
    QDateTime written = QDateTime::currentDateTime();
    QLocale locale = QLocale::c();
    // What changed since the site's last visit in the archive; none: no earlier visit.
    std::optional<VisitComparison> sinceLast = {};
};

// What the report prints of each device: from the inspector now, or from a
// visit kept in the site archive.
struct ReportDevice
{
    QByteArray id;
    int zone = 0; // 1 to 49; 0 when none
    QString label;
    QString type;
    QString health;
    bool heard = false;
    int averageLevel = 0;
    std::array<ArchivedPath, 2> paths;
    qint64 packets = 0;
    qint64 firstHeardMs = 0;
    qint64 lastHeardMs = 0;
    bool overdue = false;
    qint64 silentMs = 0;
};
struct ReportDevices
{
    QList<ReportDevice> devices;
    HealthCounts counts;
    bool zonesLoaded = false;
    bool timesEstimated = false;
    qint64 overdueLimitMs = -1; // unknown when negative (a visit from the archive)
};
ReportDevices ReportDevicesOf(const InspectorModel &model);
ReportDevices ReportDevicesOf(const ArchivedVisit &visit);
// A kept visit's own context: its details, times, source and listening time.
ReportContext ArchivedReportContext(const ArchivedVisit &visit);

// The listening time of a visit: a live one's from its start to its end (or
// nowMs); a replay's over all its traffic (the health began afresh with it);
// unknown (-1) without a visit or when the times were worked out for a capture.
qint64 VisitListenedMs(const std::optional<Visit> &visit, const DeviceHealth &health, qint64 nowMs,
                       bool timesEstimated);

// "Handover report: Harbour office": the document's title and page footer.
QString ReportTitle(const ReportContext &context);

// The report as a document laid out for the device's pages (the space above
// the page footer); every device of the model, sorted by zone number and ID.
// progress is told after each device; false stops (nullptr back).
std::unique_ptr<QTextDocument> HandoverDocument(const ReportDevices &devices, const ReportContext &context,
                                                QPagedPaintDevice &device, const ExportProgress &progress = {});
std::unique_ptr<QTextDocument> HandoverDocument(const InspectorModel &model, const ReportContext &context,
                                                QPagedPaintDevice &device, const ExportProgress &progress = {});

// The report on the device's pages, each with its footer (the site and
// "Page n of m"). For a printer, or a PDF writer on an open file.
ExportResult PrintHandoverReport(const ReportDevices &devices, const ReportContext &context, QPagedPaintDevice &device,
                                 const ExportProgress &progress = {});
ExportResult PrintHandoverReport(const InspectorModel &model, const ReportContext &context, QPagedPaintDevice &device,
                                 const ExportProgress &progress = {});

// The report as an A4 PDF file, written beside it and renamed into place: a
// failed or cancelled report leaves what was there whole. A pipe, device or
// folder in the file's place is refused.
ExportResult WriteHandoverReport(const ReportDevices &devices, const ReportContext &context, const QString &path,
                                 const ExportProgress &progress = {});
ExportResult WriteHandoverReport(const InspectorModel &model, const ReportContext &context, const QString &path,
                                 const ExportProgress &progress = {});

} // namespace tavik
