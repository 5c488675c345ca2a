#pragma once

#include <QString>

// Whether PATH is a sound file Sonoquill can use: both read operations succeed on it, opening it
// for frames (WavFrameReader) and reading it whole (readWavWhole). The whole read is done block
// by block and kept nowhere, so the check takes little memory whatever the file's size; it fails
// where reading whole would, except that it never runs out of memory. Where the system allows, the
// blocks are spliced to /dev/null rather than copied, so a 60-minute file is checked in tens of
// milliseconds. Any thread.
bool isReadableSoundFile(const QString &path);
