#pragma once

// What a walk test says aloud for a trip, and the queue of what waits to be
// said: the voice never holds up reception, and a backlog is summed up
// ("3 more zones passed") rather than read out zone by zone.

#include "walktest/WalkTest.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace tavik {

struct Announcement
{
    QString text;
    bool pass = false; // a zone's first pass (a beep's sound without a voice)
    bool weak = false;
    bool operator==(const Announcement &) const = default;
};

// An ID as a voice reads it, sign by sign: "9 A 0 0 3".
QString SpokenId(const QByteArray &id);

// What to say for a packet the walk test heard; none for nothing worth saying.
// "Zone 7, front door, passed" (", weak signal" when weak); "Zone 7" again
// for a zone that had passed; "Unknown device 9 A 0 0 3"; with "Tamper too",
// "Zone 7, front door, now its tamper" and "Zone 7, tamper".
std::optional<Announcement> AnnouncementOf(const WalkTest &test, const WalkTest::Heard &heard);

class AnnouncementQueue
{
public:
    // More than this many waiting when the voice is free: the first is said,
    // the rest summed up in one line.
    static constexpr int MaxWaiting = 2;

    void add(const Announcement &announcement) { m_waiting.append(announcement); }
    // What to say now that the voice is free; none when nothing waits.
    std::optional<Announcement> next();
    qsizetype waiting() const { return m_waiting.size(); }
    void clear() { m_waiting.clear(); }

private:
    QList<Announcement> m_waiting;
};

// What says the announcements: a speech engine, or beeps where there is none.
class Voice : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Starts saying it; finished() when done.
    virtual void say(const Announcement &announcement) = 0;
    virtual bool speaking() const = 0;

Q_SIGNALS:
    void finished();
};

// Says the announcements one after the other through a voice, never waiting
// for it: what comes while it speaks waits, and a backlog is summed up.
class Announcer : public QObject
{
    Q_OBJECT

public:
    explicit Announcer(QObject *parent = nullptr);
    // The voice to speak through (not owned); none: nothing is said.
    void setVoice(Voice *voice);
    Voice *voice() const { return m_voice; }
    void setMuted(bool muted);
    bool muted() const { return m_muted; }
    void announce(const Announcement &announcement);
    // What is said, in order (for the window's list of what was said).
    const QList<Announcement> &said() const { return m_said; }

Q_SIGNALS:
    void spoken(const Announcement &announcement);

private:
    void sayNext();

    Voice *m_voice = nullptr;
    QMetaObject::Connection m_finished;
    AnnouncementQueue m_queue;
    QList<Announcement> m_said;
    bool m_muted = false;
};

} // namespace tavik
