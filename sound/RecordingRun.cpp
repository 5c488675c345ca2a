#include "sound/RecordingRun.h"

#include "sound/BlockingAudioStream.h"
#include "sound/ChunkAnalysis.h"
#include "sound/FftAnalyser.h"
#include "sound/PortAudioSession.h"

RecordingRun::RecordingRun(Parameters parameters, ChunkSink chunkSink, std::shared_ptr<std::atomic<bool>> stop,
                           Hooks hooks, RecordedHook recordedHook)
    : SoundWorker(std::move(stop), std::move(hooks)), params(parameters), sink(std::move(chunkSink)),
      recorded(std::move(recordedHook))
{
}

// Overflows are counted and the recording goes on: the block still arrives, only audio from before
// it was lost. Any other input failure ends the recording in order, keeping the blocks captured so
// far. The stream and PortAudio are closed by their owners' destructors.
void RecordingRun::dotherecord()
{
    PortAudioSession session;
    BlockingAudioStream input;
    if (!session.ok() || !input.openInput(channels, rate, params.chunkSize)) {
        fail(QStringLiteral("Recording could not start: %1.")
                 .arg(session.ok() ? input.errorText() : QStringLiteral("no sound system")));
        return;
    }

    auto freqlist = std::make_shared<FrequencyList>();
    if (sink.begin)
        sink.begin(freqlist);
    FftAnalyser analyser;
    QByteArray recording;
    QByteArray block;
    while (!stopRequested()) {
        if (!input.read(block, params.chunkSize, closing)) {
            if (!closing)
                fail(QStringLiteral("Recording stopped: %1.").arg(input.errorText()));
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
        recording.append(block);
    }
    overflowCount = input.overflows();
    input.finish(closing);
    if (!closing && recorded)
        recorded(recording, freqlist);
}
