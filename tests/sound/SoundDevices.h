#pragma once

// Chooses which real sound device ALSA's "default" PCM is for this test process,
// so that PortAudio (which uses "default" as its default input and output device)
// plays into it and records from it. See tests/sound/README.md.
//
// Every function here sets HOME, XDG_CONFIG_HOME and PULSE_SERVER for the whole
// process. Call it while PortAudio is not initialised (before Pa_Initialize, or
// after the last Pa_Terminate) and before the test starts threads: ALSA reads
// ~/.asoundrc when PortAudio initialises and keeps it until PortAudio terminates.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

namespace sonoquill_test {
namespace sound {

// A PulseAudio address nothing listens on. Non-pulse configurations point
// PULSE_SERVER here so that the system's "use pulse if it is running" ALSA hook
// (/etc/alsa/conf.d/99-pulse.conf) stays out and our ~/.asoundrc decides.
inline QByteArray unreachablePulseServer(const QString &dir)
{
    return "unix:" + QFile::encodeName(QDir(dir).filePath(QStringLiteral("no-pulse-server-here")));
}

inline void setHome(const QString &home, const QByteArray &pulseServer)
{
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QDir(home).filePath(QStringLiteral(".config"))));
    qputenv("PULSE_SERVER", pulseServer);
    qputenv("JACK_NO_START_SERVER", "1");
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

struct FilePcm {
    bool ok = false;
    QString home;    // the HOME holding the .asoundrc
    QString outPath; // every byte played (and every byte recorded) is written here
    QString inPath;  // recording reads these bytes
};

// ALSA file PCM in `dir` (which must exist, e.g. a QTemporaryDir): playback is not
// paced (a write returns at once) and its exact bytes land in outPath once the
// stream is stopped or closed; recording returns `input` byte for byte (read no
// more than its length: past its end the data are undefined). The PCM takes any
// format, rate and channel count, so outPath holds whatever format the stream
// was opened with (paInt16 stereo: little-endian L R L R ...).
inline FilePcm useFilePcm(const QString &dir, const QByteArray &input = QByteArray())
{
    FilePcm pcm;
    pcm.home = QDir(dir).filePath(QStringLiteral("file-pcm-home"));
    pcm.outPath = QDir(dir).filePath(QStringLiteral("played.raw"));
    pcm.inPath = QDir(dir).filePath(QStringLiteral("recorded-input.raw"));
    if (!QDir().mkpath(pcm.home) || !writeFile(pcm.inPath, input))
        return pcm;
    const QByteArray asoundrc = "pcm.!default {\n"
                                "  type file\n"
                                "  slave.pcm \"null\"\n"
                                "  file \"" + QFile::encodeName(pcm.outPath) + "\"\n"
                                "  infile \"" + QFile::encodeName(pcm.inPath) + "\"\n"
                                "  format \"raw\"\n"
                                "}\n";
    if (!writeFile(QDir(pcm.home).filePath(QStringLiteral(".asoundrc")), asoundrc))
        return pcm;
    setHome(pcm.home, unreachablePulseServer(dir));
    pcm.ok = true;
    return pcm;
}

// The PulseAudio daemon of tests/sound/with-sound.sh: the default output is a null
// sink that consumes in real time (a blocking write of N seconds takes about N
// seconds), the default input is that sink's monitor, which carries a 440 Hz sine
// (plus whatever is being played) at real-time pace. Returns false, changing
// nothing, when the test is not running under the harness; QSKIP then.
inline bool usePulse()
{
    const QString home = qEnvironmentVariable("SONOQUILL_SOUND_PULSE_HOME");
    const QByteArray server = qgetenv("SONOQUILL_SOUND_PULSE_SERVER");
    if (home.isEmpty() || server.isEmpty() || !QFile::exists(QDir(home).filePath(QStringLiteral(".asoundrc"))))
        return false;
    setHome(home, server);
    return true;
}

// No usable sound device: ALSA's default PCM names a sound card that does not
// exist, so it cannot be opened. On a machine without sound cards (CI) PortAudio
// then lists no device at all and Pa_GetDefaultOutputDevice() and
// Pa_GetDefaultInputDevice() are paNoDevice. (On a machine with real sound cards
// PortAudio still lists their hw devices and may pick one of them as default.)
inline bool useNoDevice(const QString &dir)
{
    const QString home = QDir(dir).filePath(QStringLiteral("no-device-home"));
    const QByteArray asoundrc = "pcm.!default {\n  type hw\n  card 31\n}\n"
                                "ctl.!default {\n  type hw\n  card 31\n}\n";
    if (!QDir().mkpath(home) || !writeFile(QDir(home).filePath(QStringLiteral(".asoundrc")), asoundrc))
        return false;
    setHome(home, unreachablePulseServer(dir));
    return true;
}

} // namespace sound
} // namespace sonoquill_test
