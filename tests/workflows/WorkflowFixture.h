/*
 * Joins a window to a pseudo-terminal and drops the frames sent on connecting, so takeFrames() in
 * a test gives only what its own steps sent. A failed connection is just recorded; tests check
 * connected first. The accessors return references, valid as long as the fixture lives.
 */
#pragma once

#include "support/TestSupport.h"

#include <QTest>

// A window connected to a pseudo-terminal, with short names for the preset frames.
struct ConnectedWindow : tavik::test::WindowFixture
{
    explicit ConnectedWindow(const QByteArray &settings = "1,N,ON")
        : WindowFixture({.settings = settings})
    {
        connected = connectTo(pty);
        takeFrames();
    }
    tavik::test::PtyPair pty;
    bool connected = false;

    const QByteArray &Empty() const { return state.Frames.CmdEmpty; }
    const QByteArray &SnifferOn() const { return state.Frames.CmdSnifferOn; }
    const QByteArray &SnifferOff() const { return state.Frames.CmdSnifferOff; }
    const QByteArray &SurveyOn() const { return state.Frames.CmdSurveyOn; }
    const QByteArray &SurveyOff() const { return state.Frames.CmdSurveyOff; }
    const QByteArray &LearnOn() const { return state.Frames.CmdLearnOn; }
    const QByteArray &LearnOff() const { return state.Frames.CmdLearnOff; }
    const QByteArray &ReadDevices() const { return state.Frames.CmdReadDevices; }
};
