#pragma once

// The ffmpeg command-line tool, for fixtures in the formats people's music comes in (MP3, AAC,
// FLAC, Opus, ...) and for the 16-bit WAV a user converting by hand would get.

#include <QString>
#include <QStringList>

// Runs `ffmpeg -i INPUT ARGUMENTS OUTPUT` (quiet, overwriting OUTPUT). Empty when it worked, else
// the command and ffmpeg's complaint.
QString ffmpegConvert(const QString &input, const QStringList &arguments, const QString &output);

// Runs ffmpeg with the given arguments (quiet, overwriting); empty when it worked.
QString ffmpegRun(const QStringList &arguments);

// `ffmpeg -i INPUT -c:a pcm_s16le OUTPUT`: what a user converting by hand gets.
QString ffmpegToPcm16(const QString &input, const QString &output);
