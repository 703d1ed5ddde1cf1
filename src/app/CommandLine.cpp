/*
 * Turns the program's arguments into one CommandLine value that tells main whether to end at once
 * or to open the window, and with which replay. A set exitCode means the run ends, with output
 * holding the text to print. The checks run in a fixed order: syntax, help, version, stray
 * arguments, speed, and last the replay file, which is probed only when the rest was accepted. The
 * parser is asked to parse and not to process, so nothing here prints or exits by itself.
 */
#include "app/CommandLine.h"

#include "common/Version.h"
#include "session/Replay.h"

#include <QCommandLineParser>
#include <QDir>

namespace tavik {

CommandLine ParseCommandLine(const QStringList &arguments)
{
    CommandLine cli;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Service tool for the radio repeater of a wireless alarm-sensor installation.\n"
                       "Without options the tool starts with the settings of app.ini beside it."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption replay(QStringLiteral("replay"),
                                    QStringLiteral("Replay <file>: a traffic log of this tool or a capture of the "
                                                   "repeater's lines."),
                                    QStringLiteral("file"));
    const QCommandLineOption speed(QStringLiteral("speed"),
                                   QStringLiteral("Replay at <factor> times the recorded pace (2, 10, 100 ...), or "
                                                  "\"max\": as fast as it goes. Default 1."),
                                   QStringLiteral("factor"));
    parser.addOption(replay);
    parser.addOption(speed);

    // Fills the shared result and returns a copy of it, so a check can leave with "return
    // fail(...)". The closing newline is added here; the texts come without one.
    auto fail = [&](int code, const QString &text) {
        cli.exitCode = code;
        cli.output = text + QLatin1Char('\n');
        return cli;
    };
    if (!parser.parse(arguments))
        return fail(1, parser.errorText() + QStringLiteral("\nSee --help."));
    if (parser.isSet(help)) {
        cli.exitCode = 0;
        cli.output = parser.helpText();
        return cli;
    }
    if (parser.isSet(version)) {
        cli.exitCode = 0;
        cli.output = QStringLiteral("tavik-diag %1\n").arg(QLatin1String(AppVersion::Text));
        return cli;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(1,
                    QStringLiteral("Unexpected argument: %1\nSee --help.").arg(parser.positionalArguments().first()));
    if (parser.isSet(speed)) {
        if (!parser.isSet(replay))
            return fail(1, QStringLiteral("--speed goes with --replay."));
        const QString text = parser.value(speed).trimmed();
        if (text.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0) {
            cli.speed = 0;
        } else {
            bool ok = false;
            cli.speed = text.toDouble(&ok);
            if (!ok || !(cli.speed >= Replay::MinSpeed) || cli.speed > 1e6)
                return fail(1, QStringLiteral("--speed takes a factor from %1 to 1000000 (2, 10, 100 ...) or \"max\", "
                                              "not \"%2\".")
                                   .arg(Replay::MinSpeed)
                                   .arg(text));
        }
    }
    if (parser.isSet(replay)) {
        const QString path = parser.value(replay);
        QString error;
        // cli.replay stays unset unless the probe passes, so main starts a replay only for a file
        // that was accepted here.
        if (!Replay::probe(path, &error))
            return fail(2, QStringLiteral("%1 cannot be replayed: %2").arg(QDir::toNativeSeparators(path), error));
        cli.replay = path;
    }
    return cli;
}

} // namespace tavik
