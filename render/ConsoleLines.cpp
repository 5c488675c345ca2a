/*
 * Writes messages to the console streams, with each message escaped onto a single line so that
 * control characters in a file name cannot split or steer the output; reportFailure and reportLine
 * both end in printText on standard error.
 */
#include "render/ConsoleLines.h"

#include <QByteArray>

QString oneLine(const QString &text)
{
    QString line;
    for (const QChar c : text) {
        // A tab comes out as \x09 and a carriage return as \x0d, so only a line feed keeps its
        // short form.
        if (c == QLatin1Char('\n'))
            line += QLatin1String("\\n");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            line += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line;
}

void printText(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void reportLine(const QString &message)
{
    printText(stderr, oneLine(message) + QLatin1Char('\n'));
}

void reportFailure(const Failure &failure)
{
    reportLine(failure.reason);
}
