#include "runs/FileRun.h"

#include "sound/ChunkAnalysis.h"
#include "sound/SoundSource.h"

#include <optional>

namespace {

// The analysis's share of the machine: both cores of a two-core machine, where playback and the
// window need little while it runs.
constexpr int analysisThreads = 2;

} // namespace

FileRun::FileRun(Parameters parameters, ChunkSink chunkSink, std::shared_ptr<std::atomic<bool>> stop, Hooks hooks,
                 AnalysisHook analysisHook)
    : SoundWorker(std::move(stop), std::move(hooks)), path(std::move(parameters.path)),
      chunkSize(parameters.chunkSize), playback(std::move(parameters.playback)), sink(std::move(chunkSink)),
      analysed(std::move(analysisHook))
{
}

void FileRun::run()
{
    analyseAndDraw();
    // Whoever waits for the hash learns that there is none.
    if (!hashSet)
        hashPromise.set_value(QByteArray());
    playback.reset();
}

// Every early return below ends the run in order: the playback closes its stream and file.
void FileRun::analyseAndDraw()
{
    if (playback) {
        if (const Result<void> opened = playback->open(path, chunkSize); !opened) {
            fail(opened.failure().reason);
            return;
        }
    }

    auto freqlist = std::make_shared<FrequencyList>();
    auto chunkLevels = std::make_shared<std::vector<double>>();
    QByteArray sha256;
    // The analysis streams the file on both cores (a WAV file's read also hashes it). A stopped run
    // draws nothing, so its analysis may be abandoned.
    const SoundAnalysis analysis =
        analyseSoundFile(path, chunkSize, *freqlist, *chunkLevels, stop.get(), analysisThreads, &sha256);
    if (analysis.outcome == AnalysisOutcome::Done) {
        hashPromise.set_value(sha256);
        hashSet = true;
    }
    // The window's runs take WAV files it has checked, so the one message it shows for a file that
    // cannot be read serves here too, whether the playback or the analysis meets it first.
    if (analysis.outcome == AnalysisOutcome::Unreadable)
        fail(cannotLoadMessage(path));
    if (analysis.damagedAt)
        warn(damageWarning(path, *analysis.damagedAt));
    if (analysis.outcome != AnalysisOutcome::Done || stopRequested()) {
        if (playback)
            playback->finish(closing);
        return;
    }
    if (analysed)
        analysed(freqlist, chunkLevels, sha256);

    if (sink.begin)
        sink.begin(freqlist);

    const int chunks = static_cast<int>(freqlist->size());
    for (int i = 0; i < chunks && !stopRequested(); ++i) {
        if (sink.draw)
            sink.draw((*freqlist)[static_cast<size_t>(i)], i, (*chunkLevels)[static_cast<size_t>(i)]);
        requestRepaint();
        QString failure;
        if (playback && !playback->play(i + 1 == chunks, closing, failure)) {
            if (!failure.isEmpty())
                fail(failure);
            break;
        }
    }
    if (playback) {
        underflowCount = playback->underflows();
        playback->finish(closing);
    }
    requestRepaint();
}
