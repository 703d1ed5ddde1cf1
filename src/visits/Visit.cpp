/*
 * Puts a visit, its source and its walk test into words, and keeps the book of the visit going on
 * and the one just ended. connected() and replayStarted() both start visits through begin(), which
 * calls end() first, so at most one visit is open and the previous one moves to the last place. A
 * repeater's ID arrives in two steps: repeaterIdAsked() notes the time, and reply() spends that
 * note on the next line received.
 */
#include "visits/Visit.h"

#include <algorithm>

#include "common/Basic.h"

#include <QDir>
#include <QLocale>

namespace tavik {

QString SourceText(const VisitSource &source)
{
    switch (source.kind) {
    case VisitSource::Live: {
        QStringList parts;
        if (source.portNumber)
            parts << QStringLiteral("port %1").arg(*source.portNumber);
        parts << QDir::toNativeSeparators(source.device);
        if (!source.adapter.serialNumber.isEmpty())
            parts << QStringLiteral("serial number %1").arg(source.adapter.serialNumber);
        // One non-zero number is enough to show both; each is padded to four hex digits, so 0x403
        // reads "0403".
        if (source.adapter.vendorId || source.adapter.productId)
            parts << QStringLiteral("USB ID %1:%2")
                         .arg(source.adapter.vendorId, 4, 16, QLatin1Char('0'))
                         .arg(source.adapter.productId, 4, 16, QLatin1Char('0'));
        return parts.join(QStringLiteral(", "));
    }
    case VisitSource::Replay:
        // Both texts go into one arg() call, so a "%2" within the file name is not taken for a
        // placeholder.
        return QStringLiteral("replay of %1, %2")
            .arg(QDir::toNativeSeparators(source.replayFile),
                 source.timesEstimated ? QStringLiteral("times estimated (a capture holds none)")
                                       : QStringLiteral("times as recorded"));
    case VisitSource::None: break;
    }
    return QStringLiteral("no traffic yet");
}

QString SiteText(const VisitDetails &details)
{
    const QString site = OneLineText(details.site, SiteChars);
    return site.isEmpty() ? QStringLiteral("unnamed site") : site;
}

QString VisitSummaryText(const Visit &v, const QLocale &locale)
{
    auto orNone = [](const QString &text) {
        const QString line = OneLineText(text, SiteChars);
        return line.isEmpty() ? QStringLiteral("-") : line;
    };
    QStringList lines{QStringLiteral("Site: %1").arg(SiteText(v.details)),
                      QStringLiteral("Customer: %1").arg(orNone(v.details.customer)),
                      QStringLiteral("Technician: %1").arg(orNone(v.details.technician)),
                      QStringLiteral("Repeater ID: %1").arg(orNone(v.details.repeaterId)),
                      QStringLiteral("Source: %1").arg(SourceText(v.source)),
                      QStringLiteral("Started: %1").arg(locale.toString(v.start, QLocale::ShortFormat))};
    // The end is invalid while the visit is open, so the line is left out then.
    if (v.end.isValid())
        lines << QStringLiteral("Ended: %1").arg(locale.toString(v.end, QLocale::ShortFormat));
    return lines.join(QLatin1Char('\n'));
}

QString VisitTitle(const Visit &visit, const QLocale &locale)
{
    QString title =
        QStringLiteral("%1, %2").arg(SiteText(visit.details), locale.toString(visit.start, QLocale::ShortFormat));
    if (visit.isReplay())
        title += QStringLiteral(", replay");
    return title;
}

void VisitBook::begin(const VisitDetails &details, const QDateTime &now)
{
    // Must come before the assignment, which would otherwise overwrite the open visit before it
    // reached m_last.
    end(now);
    // The log size is asked for at this moment, as the visit's records start there; without a
    // callback it is -1, unknown.
    m_current = Visit{details, {}, now, {}, QUuid::createUuid(), m_logSize ? m_logSize() : -1};
}

bool VisitBook::setDetails(const VisitDetails &details)
{
    if (!m_current)
        return false;
    m_current->details = details;
    return true;
}

void VisitBook::setRepeaterId(const QString &id)
{
    if (m_current)
        m_current->details.repeaterId = id;
}

bool VisitBook::setWalkTest(const WalkTestResult &result)
{
    // A reference, so the result is written into the stored visit and not into a copy.
    std::optional<Visit> &visit = m_current ? m_current : m_last;
    if (!visit)
        return false;
    visit->walkTest = result;
    return true;
}

bool VisitBook::reply(const QString &text, qint64 atMs)
{
    // Without an open visit the pending request is left as it is.
    if (!m_idAskedMs || !m_current)
        return false;
    // Taking the time also clears it: a late or empty reply uses up the request just as a good one
    // does.
    const qint64 askedMs = *std::exchange(m_idAskedMs, std::nullopt);
    QString id = text.simplified();
    // "Repeater ID code: 0A": the value after the label.
    const qsizetype colon = id.indexOf(QLatin1Char(':'));
    // "Repeater ID code: 0A" has its colon at 16 of 20 characters, so " 0A" is cut out and trimmed
    // to "0A". Text without "ID" before the colon, or with nothing after it, stays whole.
    if (colon > 0 && id.left(colon).contains(QLatin1String("ID"), Qt::CaseInsensitive) && colon + 1 < id.size())
        id = id.mid(colon + 1).trimmed();
    // Both ends count as in time: asked at 1000, a reply from 1000 to 6000 is taken.
    if (atMs < askedMs || atMs - askedMs > IdReplyWindowMs || id.isEmpty())
        return false;
    m_current->details.repeaterId = id;
    return true;
}

void VisitBook::end(const QDateTime &now)
{
    // With no visit open, m_last keeps the visit it had.
    if (!m_current)
        return;
    m_current->end = now;
    m_last = std::exchange(m_current, std::nullopt);
}

bool VisitBook::connectNeedsVisit() const
{
    return !m_current || m_current->isReplay();
}

void VisitBook::connected(const VisitSource &source, const QDateTime &now)
{
    // A live visit going on keeps its details, start and log position; just the source below is
    // replaced.
    if (connectNeedsVisit())
        begin({}, now);
    m_current->source = source;
}

void VisitBook::replayStarted(const VisitSource &source, const QDateTime &now)
{
    // The details of what is replayed are not this visit's: a replay starts bare.
    begin({}, now);
    // Set after begin(), which creates the visit with an empty source.
    m_current->source = source;
    // Overrides the log size begin() has just noted.
    m_current->logFrom = -1;
}

void VisitBook::replayEnded(const QDateTime &now)
{
    // A live visit that has meanwhile taken the replay's place is not ended here.
    if (m_current && m_current->isReplay())
        end(now);
}

int PassedZones(const QList<WalkTestZone> &zones)
{
    return int(std::count_if(zones.cbegin(), zones.cend(), [](const WalkTestZone &z) { return z.passed; }));
}

int WeakZones(const QList<WalkTestZone> &zones)
{
    // A weak mark on a zone that did not pass is not counted, so the result cannot exceed
    // PassedZones().
    return int(std::count_if(zones.cbegin(), zones.cend(), [](const WalkTestZone &z) { return z.passed && z.weak; }));
}

QString WalkTestSummary(const WalkTestResult &result)
{
    return QStringLiteral("Walk test: %1 of %2 passed, %3 weak")
        .arg(result.passed())
        .arg(result.zones.size())
        .arg(result.weak());
}

} // namespace tavik
