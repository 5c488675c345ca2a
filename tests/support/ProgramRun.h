#pragma once

// Runs a program as a separate process, to its end, for the tests that run programs and tools.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// One finished run of a program.
struct ProgramRun {
    bool finished = false; // started and ended normally, not crashed
    int exitCode = -1; // -1 unless finished
    QString out;
    QString err;
};

// Runs `program` to its end in `workingDirectory` (the current one when empty) with the test's
// own environment plus `extra`.
ProgramRun runProgram(const QString &program, const QStringList &arguments,
                      const QProcessEnvironment &extra = QProcessEnvironment(),
                      const QString &workingDirectory = QString());

// The SHA-256 of the file at `path` as coreutils' sha256sum prints it (64 lowercase hex digits);
// empty when it cannot.
QByteArray sha256sumOf(const QString &path);
