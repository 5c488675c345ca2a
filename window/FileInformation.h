#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The File Information report: four lines, each ending in a line feed.
QString fileInformationText(int sampleRate, qint64 frames, int channels);

// The report for a WAV file, read from its header only; nothing when the file cannot be opened
// for frames or has no sample rate.
std::optional<QString> fileInformationReport(const QString &path);
