/*
 * Runs a program synchronously with the system environment plus extra variables, collecting its
 * exit code and both output streams; sha256sumOf uses it to hash a file.
 */
#include "support/ProgramRun.h"

#include <QProcess>

ProgramRun runProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &extra,
                      const QString &workingDirectory)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A variable in extra replaces a system variable of the same name.
    environment.insert(extra);
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    ProgramRun run;
    // -1 waits without a timeout. A program that never starts leaves finished false and exitCode
    // -1.
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1))
        return run;
    run.finished = process.exitStatus() == QProcess::NormalExit;
    if (!run.finished)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QByteArray sha256sumOf(const QString &path)
{
    // "--" keeps a path that begins with '-' from being read as an option.
    const ProgramRun run = runProgram(QStringLiteral("sha256sum"), {QStringLiteral("--"), path});
    if (run.exitCode != 0)
        return {};
    // sha256sum's line begins with the 64-digit hex digest, followed by the file name, so only
    // that prefix is kept.
    return run.out.left(64).toLatin1();
}
