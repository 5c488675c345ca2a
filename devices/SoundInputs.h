#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// One input a recording can take from the sound server (PulseAudio, or PipeWire through its
// PulseAudio service): a capture device, or the monitor of an output, which carries the sound
// playing on it.
struct SoundInput {
    QString label;     // "Microphone", or "Sound Playing on <output's description>"
    QByteArray source; // the server's name for the source to record
};

// The sound server's inputs as they are now: its capture devices by name, then the monitor of each
// output, each group in the server's order. Empty when no server answers within about two seconds.
// Blocks while it asks; any thread.
std::vector<SoundInput> listSoundInputs();
