#pragma once

#include "base/Outcome.h"

#include <QString>

#include <cstdio>

// What the renderer writes on its streams. Standard error carries one line per message, so a
// Failure reaches the user here as its reason on a line of its own.

// The text with its control characters written out (a line feed as \n, others as \xHH), so a
// file name holding one cannot break a message over two lines or move the cursor.
QString oneLine(const QString &text);

// Writes `text` as it is (in the locale's encoding) and flushes the stream.
void printText(std::FILE *stream, const QString &text);

// Writes `message` on standard error as one line (see oneLine), ended by a line feed.
void reportLine(const QString &message);

// The line a failure gives: its reason, as reportLine writes it.
void reportFailure(const Failure &failure);
