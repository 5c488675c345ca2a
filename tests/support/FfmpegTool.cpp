/*
 * Runs the ffmpeg command-line tool through runProgram with fixed quiet, non-interactive,
 * overwriting options. It returns an empty string on success and a one-line description otherwise.
 * ffmpegConvert and ffmpegToPcm16 only assemble argument lists for ffmpegRun.
 */
#include "support/FfmpegTool.h"

#include "support/ProgramRun.h"

QString ffmpegRun(const QStringList &arguments)
{
    const ProgramRun run = runProgram(QStringLiteral("ffmpeg"),
                                      QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                                  QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y")} +
                                          arguments);
    // Success needs both a finished run and exit code 0; any other outcome reports the arguments,
    // the exit code and ffmpeg's error text.
    if (run.finished && run.exitCode == 0)
        return QString();
    return QStringLiteral("ffmpeg %1: exit %2, %3").arg(arguments.join(QLatin1Char(' '))).arg(run.exitCode).arg(run.err);
}

QString ffmpegConvert(const QString &input, const QStringList &arguments, const QString &output)
{
    // Options placed between input and output apply to the output file.
    return ffmpegRun(QStringList{QStringLiteral("-i"), input} + arguments + QStringList{output});
}

QString ffmpegToPcm16(const QString &input, const QString &output)
{
    return ffmpegConvert(input, {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")}, output);
}
