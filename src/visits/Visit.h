#pragma once

// A site visit, the unit of a technician's work: what the tool shows from
// one Connect (or one replay) to the Disconnect, the Quit or the next visit.

#include "common/PortIdentity.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace tavik {

// What the technician says of the visit; every field may be empty.
struct VisitDetails
{
    QString site;
    QString customer;
    QString technician;
    QString notes;
    QString repeaterId; // typed, or the reply to "Request Repeater ID Code"

    bool operator==(const VisitDetails &) const = default;
};

// Where the traffic came from.
struct VisitSource
{
    enum Kind { None, Live, Replay };
    Kind kind = None;
    std::optional<int> portNumber; // Live: the number connected by, if any
    QString device;                // Live: the device opened
    PortIdentity adapter;          // Live: the adapter
    QString replayFile;            // Replay: the file
    bool timesEstimated = false;   // Replay: a capture without times

    bool operator==(const VisitSource &) const = default;
};
// "port 2, /dev/ttyUSB0, serial number A1"; "replay of C:\logs\a.txt, times estimated".
QString SourceText(const VisitSource &source);

// A walk test as it was finished: each zone tripped and confirmed, or not.
struct WalkTestZone
{
    int zone = 0; // 1 to 49; 0 when the device has none
    QString label;
    QByteArray id;
    QString type;
    bool passed = false;
    qint64 passedMs = 0;           // when, ms since the epoch
    std::optional<int> level = {}; // the level of the packet that passed it
    bool weak = false;             // passed below the Good class
    bool tamperSeen = false;
    bool operator==(const WalkTestZone &) const = default;
};
// How many zones passed, and how many of them weak.
int PassedZones(const QList<WalkTestZone> &zones);
int WeakZones(const QList<WalkTestZone> &zones);

struct WalkTestResult
{
    qint64 startMs = 0;
    qint64 endMs = 0;
    bool tamperToo = false; // a zone passed only with its tamper seen too
    QList<WalkTestZone> zones;
    int passed() const { return PassedZones(zones); }
    int weak() const { return WeakZones(zones); }
    bool operator==(const WalkTestResult &) const = default;
};
// "Walk test: 31 of 31 passed, 2 weak"
QString WalkTestSummary(const WalkTestResult &result);

struct Visit
{
    VisitDetails details;
    VisitSource source;
    QDateTime start;
    QDateTime end; // invalid while it goes on
    QUuid id = {}; // made when it begins; the archive keeps it under this
    // The size of the traffic log when it began: its records follow from
    // there. Unknown (negative) for a replay, which writes none.
    qint64 logFrom = -1;
    // The walk test finished during the visit; none when none was.
    std::optional<WalkTestResult> walkTest = {};

    bool isReplay() const { return source.kind == VisitSource::Replay; }
    bool isOpen() const { return !end.isValid(); }
};
// The site as shown: its name on one line, visibly shortened past
// SiteChars characters, or "unnamed site".
constexpr int SiteChars = 200;
QString SiteText(const VisitDetails &details);
// Every detail on its own line, for a tooltip: site, customer, technician,
// repeater ID, source, start (and end).
QString VisitSummaryText(const Visit &visit, const QLocale &locale);
// For titles and exports: "Harbour office, 13.12.2026 14:02" (", replay" for a replay).
QString VisitTitle(const Visit &visit, const QLocale &locale);

// The visits of a run, as the connection and the replays go: a Connect
// without a visit begins one (the window asks for its details first); a
// reconnection continues it; Disconnect, a drop not waited for or given up,
// and Quit end it; a replay is a visit of its own.
class VisitBook
{
public:
    const std::optional<Visit> &current() const { return m_current; }
    // The visit just ended, if any (for a report after the end).
    const std::optional<Visit> &last() const { return m_last; }

    // "New Visit...": the current one ends and a new one begins.
    void begin(const VisitDetails &details, const QDateTime &now);
    // "Visit Details...": the current visit's details (nothing when there is none).
    bool setDetails(const VisitDetails &details);
    void setRepeaterId(const QString &id);
    // A walk test finished: kept with the visit going on, else with the one
    // just ended (a replay's ends with its file). False when there is none.
    bool setWalkTest(const WalkTestResult &result);
    // "Request Repeater ID Code" went out: the next reply within
    // IdReplyWindowMs is taken for the repeater's ID code.
    static constexpr qint64 IdReplyWindowMs = 5000;
    void repeaterIdAsked(qint64 atMs) { m_idAskedMs = atMs; }
    // A reply of the repeater; true when it was taken for the ID code (the
    // value after a label such as "Repeater ID code:", else the whole line).
    bool reply(const QString &text, qint64 atMs);
    // "End Visit", Disconnect, Quit.
    void end(const QDateTime &now);

    // Whether a Connect must ask for the details first: no live visit goes on.
    bool connectNeedsVisit() const;
    // The port opened: the live visit takes its source (a reconnection keeps
    // it going, on the same source or another adapter).
    void connected(const VisitSource &source, const QDateTime &now);
    // A replay begins: a visit of its own, the live one (if any) ended.
    void replayStarted(const VisitSource &source, const QDateTime &now);
    void replayEnded(const QDateTime &now);

    // The size of the traffic log now, noted as a live visit begins; none: not noted.
    void setLogSize(std::function<qint64()> logSize) { m_logSize = std::move(logSize); }

private:
    std::function<qint64()> m_logSize;
    std::optional<Visit> m_current;
    std::optional<Visit> m_last;
    std::optional<qint64> m_idAskedMs;
};

} // namespace tavik
