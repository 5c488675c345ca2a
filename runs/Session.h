#pragma once

#include "brush/PaintBrush.h"
#include "model/RenderList.h"
#include "runs/RunControl.h"
#include "runs/RunSettings.h"
#include "sound/ChunkSink.h"
#include "sound/FilePlayback.h"
#include "sound/FrequencyEntry.h"
#include "sound/RecordingSpool.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

// The picture and the runs that paint it, without widgets: the render list, the brush that draws
// into it, the run control, the file run that painted the picture and what the last run's analysis
// found. The window builds its widgets around one and routes its commands here; tests drive one
// directly. Lives on the GUI thread, where every member is called; workers reach it only through
// queued calls, so what it reports changes between two events, never during one.
class Session {
public:
    // Lets a front end watch a run's chunks on their way to the brush (the window counts them for
    // its run-time display): takes the brush's sink, returns the one the run is given.
    using SinkWrapper = std::function<ChunkSink(ChunkSink brushSink)>;
    // Called on a recording's worker at its end with every captured block and the run's entries.
    using RecordedHook =
        std::function<void(std::shared_ptr<const RecordingSpool> recording, std::shared_ptr<const FrequencyList>)>;
    // Makes a recording's worker (the sound devices live above this layer): it draws into `sink` and
    // hands its recording to `recorded` at its end.
    using MakeRecording = std::function<std::shared_ptr<SoundWorker>(
        ChunkSink sink, RecordedHook recorded, std::shared_ptr<std::atomic<bool>> stopFlag, SoundWorker::Hooks)>;

    Session() = default;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    RenderList &picture() { return renderList; }
    const RenderList &picture() const { return renderList; }
    PaintBrush &brush() { return paintBrush; }
    const PaintBrush &brush() const { return paintBrush; }
    RunControl &runs() { return runControl; }
    const RunControl &runs() const { return runControl; }

    // Selects `algorithm` (1 to 12) afresh, its state reset; false when there is no such algorithm.
    bool selectAlgorithm(int algorithm);
    // Empties the picture; a run going on keeps drawing into it.
    void clearPicture() { renderList.clear(); }

    // Starts a file run of `settings` unless a run is going: silent without a playback, paced by it
    // otherwise. Its failures come as runs().failed("Render Stopped", ...). The settings, with the
    // seed drawn for the run, become paintedBy(); the input's hash comes as inputHash().
    bool startFileRun(RunSettings settings, std::unique_ptr<FilePlayback> playback, const SinkWrapper &watch = {});
    // Starts the recording `make` builds, drawn with the settings' algorithm and entered in the run
    // table as `source`, unless a run is going. Its failures come as runs().failed("Recording
    // Stopped", ...). A picture painted by a recording has no file run behind it: paintedBy() and
    // inputHash() are emptied; recording() is the new recording once it has ended.
    bool startRecording(const RunSettings &settings, RunSource source, const MakeRecording &make);
    // Starts a worker that draws nothing (playing a file from a moment on) unless a run is going.
    bool startPlayback(const RunControl::MakeWorker &make);
    // Stops the run going on; it may still finish a chunk.
    void stop() { runControl.stop(); }
    bool running() const { return runControl.running(); }

    // What a recording's end hands over (its worker posts it here): the recording and its entries.
    void recordingEnded(std::shared_ptr<const RecordingSpool> recording, std::shared_ptr<const FrequencyList> entries);

    // The file run that painted the picture (its input, algorithm, chunk size and seed), for the
    // recipes of exported pictures. None before a file run and after a recording.
    const std::optional<RunSettings> &paintedBy() const { return paintingRun; }
    // That run's SHA-256 of its input (64 lowercase hex digits), which its worker computes as it
    // reads the file; empty when the run ended before. Not valid when paintedBy() is none.
    const std::shared_future<QByteArray> &inputHash() const { return paintingRunHash; }
    // The last analysis's frequency entries and levels, one per chunk; null before the first. A
    // recording's analysis has no levels: after one, levels() is null rather than an older run's.
    const std::shared_ptr<const FrequencyList> &frequencies() const { return lastEntries; }
    const std::shared_ptr<const std::vector<double>> &levels() const { return lastLevels; }
    // The last finished recording's blocks, on disk; null until a recording ends.
    const std::shared_ptr<const RecordingSpool> &recording() const { return lastRecording; }

private:
    RenderList renderList;
    PaintBrush paintBrush{renderList};
    std::optional<RunSettings> paintingRun;
    std::shared_future<QByteArray> paintingRunHash;
    std::shared_ptr<const FrequencyList> lastEntries;
    std::shared_ptr<const std::vector<double>> lastLevels;
    std::shared_ptr<const RecordingSpool> lastRecording;
    // Declared last, so it waits for every worker, and drops the calls they posted here, before the
    // brush and the picture go.
    RunControl runControl;
};
