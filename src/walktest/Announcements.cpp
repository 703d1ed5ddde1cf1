/*
 * Words the outcome of a walk test packet and feeds the announcements to a voice one at a time.
 * announce() queues and starts an idle voice; after that each finished() signal pulls the next one
 * through sayNext(), which asks the queue and so gets a summary when too much has piled up.
 */
#include "walktest/Announcements.h"

namespace tavik {

QString SpokenId(const QByteArray &id)
{
    QStringList signs;
    for (const char c : id)
        signs << QString(QLatin1Char(c));
    return signs.join(QLatin1Char(' '));
}

namespace {
// "Zone 7, front door"; a device without a zone by its ID.
QString zoneWords(const WalkTestZone &z, bool withLabel)
{
    // Zone numbers start at 1; at 0 the device is named by its spelled-out ID, and its label is
    // left out below.
    QString words =
        z.zone > 0 ? QStringLiteral("Zone %1").arg(z.zone) : QStringLiteral("Device %1").arg(SpokenId(z.id));
    const QString label = z.label.simplified();
    // A label that merely repeats the ID is spelled sign by sign too, so that it isn't read as a
    // word or a number.
    if (withLabel && z.zone > 0 && !label.isEmpty())
        words += QStringLiteral(", ") + (label == QString::fromLatin1(z.id) ? SpokenId(z.id) : label);
    return words;
}
} // namespace

std::optional<Announcement> AnnouncementOf(const WalkTest &test, const WalkTest::Heard &heard)
{
    // The outcomes that name a zone dereference this pointer, so they must come with a valid
    // index; Unknown works from the ID in heard instead.
    const WalkTestZone *z = heard.index >= 0 ? &test.zones().at(heard.index) : nullptr;
    switch (heard.outcome) {
    case WalkTest::Outcome::Passed:
        return Announcement{zoneWords(*z, true) +
                                (z->weak ? QStringLiteral(", passed, weak signal") : QStringLiteral(", passed")),
                            true, z->weak};
    case WalkTest::Outcome::Again: return Announcement{zoneWords(*z, false), false, false};
    case WalkTest::Outcome::TamperWanted:
        return Announcement{zoneWords(*z, true) + QStringLiteral(", now its tamper"), false, false};
    case WalkTest::Outcome::TamperSeen:
        return Announcement{zoneWords(*z, false) + QStringLiteral(", tamper"), false, false};
    case WalkTest::Outcome::Unknown:
        return Announcement{QStringLiteral("Unknown device %1").arg(SpokenId(heard.id)), false, false};
    case WalkTest::Outcome::Nothing: break;
    }
    return std::nullopt;
}

std::optional<Announcement> AnnouncementQueue::next()
{
    if (m_waiting.isEmpty())
        return std::nullopt;
    const Announcement first = m_waiting.takeFirst();
    // The first is already out, so this takes three or more waiting. With three passes and a
    // repeat queued, the first pass is said and the rest become "2 more zones passed, 1 more
    // trip".
    if (m_waiting.size() >= MaxWaiting) {
        // A backlog: one line for the rest.
        int passes = 0;
        bool weak = false;
        for (const Announcement &a : std::as_const(m_waiting)) {
            passes += a.pass;
            // The summary is weak as soon as one of the passes in it is.
            weak = weak || (a.pass && a.weak);
        }
        const qsizetype others = m_waiting.size() - passes;
        QStringList parts;
        if (passes > 0)
            parts << (passes == 1 ? QStringLiteral("1 more zone passed")
                                  : QStringLiteral("%1 more zones passed").arg(passes));
        if (others > 0)
            parts << (others == 1 ? QStringLiteral("1 more trip") : QStringLiteral("%1 more trips").arg(others));
        // The summary replaces the whole queue and so stands at its head: the next call says it
        // before anything added later is summed up.
        m_waiting = {Announcement{parts.join(QStringLiteral(", ")), passes > 0, weak}};
    }
    return first;
}

Announcer::Announcer(QObject *parent)
    : QObject(parent)
{
}

void Announcer::setVoice(Voice *voice)
{
    // Otherwise the replaced voice's finished() would still drive the queue.
    disconnect(m_finished);
    m_voice = voice;
    if (m_voice) {
        m_finished = connect(m_voice, &Voice::finished, this, &Announcer::sayNext);
        // What waited for the voice replaced goes to this one.
        sayNext();
    }
}

void Announcer::setMuted(bool muted)
{
    // What is being said runs on; what waited is dropped and does not return on unmuting.
    m_muted = muted;
    if (muted)
        m_queue.clear();
}

void Announcer::announce(const Announcement &announcement)
{
    // Dropped, not kept for later.
    if (m_muted || !m_voice)
        return;
    m_queue.add(announcement);
    if (!m_voice->speaking())
        sayNext();
}

void Announcer::sayNext()
{
    // A voice just set may still be speaking; its finished() leads back here.
    if (!m_voice || m_voice->speaking())
        return;
    const std::optional<Announcement> next = m_queue.next();
    if (!next)
        return;
    m_said.append(*next);
    // Keeps the latest 1000, dropping the oldest.
    if (m_said.size() > 1000)
        m_said.removeFirst();
    m_voice->say(*next);
    Q_EMIT spoken(*next);
}

} // namespace tavik
