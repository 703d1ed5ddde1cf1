#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tavik {

// What the command line asks for. Without options the tool starts as always.
struct CommandLine
{
    std::optional<QString> replay; // --replay FILE
    double speed = 1;              // --speed FACTOR, or 0 for "max"
    // Set when the tool ends at once: 0 after --help or --version (output on
    // standard output), 1 for a wrong command line and 2 for a file that cannot
    // be replayed (output on standard error).
    std::optional<int> exitCode;
    QString output;
};

// arguments: as QCoreApplication::arguments(), the program first.
CommandLine ParseCommandLine(const QStringList &arguments);

} // namespace tavik
