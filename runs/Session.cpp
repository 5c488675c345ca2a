/*
 * Carries out the session's commands on the GUI thread. Each start refuses while a run is going,
 * prepares the shared brush through prepareRun, records what the picture is being painted by, and
 * hands a worker factory to runControl. Results from workers are queued on runControl, so they are
 * applied on its thread between events; recordingEnded is where a recording's posted call lands.
 */
#include "runs/Session.h"

#include "runs/ChunkDrawing.h"
#include "runs/FileRun.h"

bool Session::selectAlgorithm(int algorithm)
{
    return ::selectAlgorithm(paintBrush, algorithm);
}

bool Session::startFileRun(RunSettings settings, std::unique_ptr<FilePlayback> playback, const SinkWrapper &watch)
{
    if (running())
        return false;
    // The seed drawn for the run is kept, so that an exported picture can be painted again. The
    // input's hash comes from the worker, which reads the file anyway.
    const PreparedRun prepared = prepareRun(paintBrush, settings, fileRunSource(settings.input, settings.chunkSize));
    // With the drawn seed stored, paintedBy() holds a seed even when the caller gave none, so
    // preparing a later run from it seeds the brush the same way.
    settings.seed = prepared.seed;
    paintingRun = settings;
    auto analysed = [this](std::shared_ptr<const FrequencyList> entries,
                           std::shared_ptr<const std::vector<double>> levels, const QByteArray &) {
        // The hash argument is ignored here; inputHash() reads it from the run's shared future
        // instead.
        QMetaObject::invokeMethod(&runControl, [this, entries, levels] {
            lastEntries = entries;
            lastLevels = levels;
        }, Qt::QueuedConnection);
    };
    FileRun::Parameters parameters{settings.input, settings.chunkSize, std::move(playback)};
    const ChunkSink sink = watch ? watch(prepared.sink) : prepared.sink;
    // start calls the factory before it returns, so the by-reference captures still point at these
    // locals, and paintingRunHash changes only when a worker is actually made.
    return runControl.start(QStringLiteral("Render Stopped"), [&](auto stopFlag, SoundWorker::Hooks hooks) {
        auto run = std::make_shared<FileRun>(std::move(parameters), sink, std::move(stopFlag), std::move(hooks), analysed);
        paintingRunHash = run->inputHash();
        return run;
    });
}

bool Session::startRecording(const RunSettings &settings, RunSource source, const MakeRecording &make)
{
    if (running())
        return false;
    // Only the sink is kept; the seed drawn for a recording is not stored anywhere.
    const ChunkSink sink = prepareRun(paintBrush, settings, std::move(source)).sink;
    paintingRun.reset();
    paintingRunHash = {};
    RecordedHook recorded = [this](std::shared_ptr<const RecordingSpool> recording,
                                   std::shared_ptr<const FrequencyList> entries) {
        QMetaObject::invokeMethod(&runControl, [this, recording, entries] { recordingEnded(recording, entries); },
                                  Qt::QueuedConnection);
    };
    return runControl.start(QStringLiteral("Recording Stopped"), [&](auto stopFlag, SoundWorker::Hooks hooks) {
        return make(sink, std::move(recorded), std::move(stopFlag), std::move(hooks));
    });
}

bool Session::startPlayback(const RunControl::MakeWorker &make)
{
    return runControl.start(QStringLiteral("Playback Stopped"), make);
}

void Session::recordingEnded(std::shared_ptr<const RecordingSpool> recording,
                             std::shared_ptr<const FrequencyList> entries)
{
    lastRecording = std::move(recording);
    lastEntries = std::move(entries);
    // Resetting the levels keeps an older file run's levels from sitting beside the recording's
    // entries.
    lastLevels.reset();
}
