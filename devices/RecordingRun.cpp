#include "devices/RecordingRun.h"

#include "devices/BlockingAudioStream.h"
#include "devices/PortAudioSession.h"
#include "devices/PulseCapture.h"
#include "sound/ChunkAnalysis.h"
#include "sound/FftAnalyser.h"

RecordingRun::RecordingRun(Parameters parameters, ChunkSink chunkSink, std::shared_ptr<std::atomic<bool>> stop,
                           Hooks hooks, RecordedHook recordedHook)
    : SoundWorker(std::move(stop), std::move(hooks)), params(std::move(parameters)), sink(std::move(chunkSink)),
      recorded(std::move(recordedHook))
{
}

void RecordingRun::run()
{
    if (params.source.isEmpty()) {
        PortAudioSession session;
        BlockingAudioStream input;
        if (!session.ok() || !input.openInput(channels, rate, params.chunkSize)) {
            fail(QStringLiteral("Recording could not start: %1.")
                     .arg(session.ok() ? input.errorText() : QStringLiteral("no sound system")));
            return;
        }
        record(input);
        return;
    }
    PulseCapture input;
    if (!input.open(params.source, channels, rate, params.chunkSize)) {
        fail(QStringLiteral("Recording could not start: %1.").arg(input.errorText()));
        if (input.sourceGone() && params.sourceGone)
            params.sourceGone();
        return;
    }
    record(input);
    if (input.sourceGone() && params.sourceGone)
        params.sourceGone();
}

// Overflows are counted and the recording goes on: the block still arrives, only audio from before
// it was lost. Any other input failure, or a spool that takes no more (a full disk), ends the
// recording in order, keeping the blocks captured so far. The input is closed by its owner.
template <typename Input>
void RecordingRun::record(Input &input)
{
    auto spool = std::make_shared<RecordingSpool>();
    if (!spool->ok()) {
        fail(QStringLiteral("Recording could not start: %1.").arg(spool->errorText()));
        return;
    }
    auto freqlist = std::make_shared<FrequencyList>();
    if (sink.begin)
        sink.begin(freqlist);
    FftAnalyser analyser;
    QByteArray block;
    while (!stopRequested()) {
        if (!input.read(block, params.chunkSize, closing)) {
            if (!closing)
                fail(QStringLiteral("Recording stopped: %1.").arg(input.errorText()));
            break;
        }
        // A block is drawn only once it is kept: the picture never shows sound the spool lacks.
        if (!spool->append(block)) {
            fail(QStringLiteral("Recording stopped: %1.").arg(spool->errorText()));
            break;
        }
        const ChunkEntry chunk = entryFromInt16(analyser, reinterpret_cast<const std::int16_t *>(block.constData()),
                                                channels, params.chunkSize, rate);
        freqlist->push_back(chunk.entry);
        const bool silentOrCapped = chunk.entry.size() == 2 && chunk.entry[0] == 0 && chunk.entry[1] == 0;
        if (!silentOrCapped) {
            if (sink.draw)
                sink.draw(chunk.entry, static_cast<int>(freqlist->size()) - 1, chunk.level);
            requestRepaint();
        }
    }
    overflowCount = input.overflows();
    input.finish(closing);
    if (!closing && recorded)
        recorded(spool, freqlist);
}

RunSource recordingRunSource(int chunkSize)
{
    RunSource source;
    source.chunkSize = chunkSize;
    source.sampleRate = RecordingRun::rate;
    return source;
}
