#include "sound/FileRun.h"

#include "sound/ChunkAnalysis.h"
#include "sound/FilePlayback.h"
#include "sound/SoundSource.h"

#include <optional>

namespace {

// The analysis's share of the machine: both cores of a two-core machine, where playback and the
// window need little while it runs.
constexpr int analysisThreads = 2;

} // namespace

FileRun::FileRun(Parameters parameters, ChunkSink chunkSink, std::shared_ptr<std::atomic<bool>> stop, Hooks hooks,
                 AnalysisHook analysisHook)
    : SoundWorker(std::move(stop), std::move(hooks)), params(std::move(parameters)), sink(std::move(chunkSink)),
      analysed(std::move(analysisHook))
{
}

// Every early return below ends the run in order: the stream, the file and PortAudio are closed by
// their owners' destructors, in the reverse order of opening.
void FileRun::dotheplay(bool playmusic)
{
    const QString cannotLoad = cannotLoadMessage(params.path);
    FilePlayback playback;
    WavFrameReader &reader = playback.reader;
    BlockingAudioStream &output = playback.output;
    if (playmusic) {
        if (const std::optional<QString> failure = playback.open(params.path)) {
            fail(*failure);
            return;
        }
    }

    auto freqlist = std::make_shared<FrequencyList>();
    auto SpectList = std::make_shared<std::vector<double>>();
    // The analysis streams the file on both cores. A stopped run draws nothing, so its analysis
    // may be abandoned.
    const SoundAnalysis analysis =
        analyseSoundFile(params.path, params.chunkSize, *freqlist, *SpectList, stop.get(), analysisThreads);
    if (analysis.outcome == AnalysisOutcome::Unreadable)
        fail(analysis.reason.isEmpty() ? cannotLoad
                                       : QStringLiteral("The file %1 could not be loaded: %2.").arg(params.path, analysis.reason));
    if (analysis.damagedAt)
        warn(damageWarning(params.path, *analysis.damagedAt));
    if (analysis.outcome != AnalysisOutcome::Done || stopRequested()) {
        output.finish(closing);
        return;
    }
    if (analysed)
        analysed(freqlist, SpectList);

    QByteArray block;
    if (playmusic) {
        reader.rewind();
        block = reader.readFrames(params.chunkSize);
    }
    if (sink.begin)
        sink.begin(freqlist);

    const int chunks = static_cast<int>(freqlist->size());
    for (int i = 0; i < chunks && !stopRequested(); ++i) {
        if (sink.draw)
            sink.draw((*freqlist)[static_cast<size_t>(i)], i, (*SpectList)[static_cast<size_t>(i)]);
        requestRepaint();
        if (playmusic) {
            if (!output.write(block, closing)) {
                if (!closing)
                    fail(cannotPlayMessage(params.path, output.errorText()));
                break;
            }
            block = reader.readFrames(params.chunkSize);
            if (i + 1 < chunks && block.size() != params.chunkSize * reader.blockAlign()) {
                fail(cannotLoad);
                break;
            }
        }
    }
    underflowCount = output.underflows();
    output.finish(closing);
    reader.close();
    requestRepaint();
}
