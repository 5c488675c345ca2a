#pragma once

#include "base/Outcome.h"
#include "brush/BrushState.h"
#include "brush/PaintBrush.h"
#include "model/RenderList.h"
#include "runs/RunSettings.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One input rendered as the window renders it: the algorithm selected afresh on an empty picture,
// then a silent file run through the same worker, chunk by chunk. The run reads the file once, for
// its analysis and its SHA-256 alike.
class RenderJob {
public:
    struct Settings {
        RunSettings run; // without a seed one is drawn at random, see seed()
        // A recipe's input hash (64 lowercase hex digits): a file with another refuses the run
        // before anything is drawn. None: any file.
        std::optional<QByteArray> requiredSha256;
    };
    // Called on the worker after each chunk drawn, with the chunks drawn so far and their number.
    using Progress = std::function<void(int drawn, int chunks)>;

    explicit RenderJob(Settings settings, Progress progress = {});
    RenderJob(const RenderJob &) = delete;
    RenderJob &operator=(const RenderJob &) = delete;

    // Renders the settings' input (any sound format, see analyseSoundFile); a Failure with the
    // one-line reason when it cannot be loaded or is not the recipe's input.
    Result<void> run();
    // The one line telling of damaged packets skipped in the last run; empty when none were.
    const QString &warning() const { return damage; }

    const RenderList &picture() const { return rl; }
    // The seed of the random source: the one given, or the one drawn for this job; 0 before a run.
    std::uint64_t seed() const { return runSeed; }
    // The run's frequency entries and levels, in chunk order; empty before a run.
    const FrequencyList &frequencies() const { return *freqlist; }
    const std::vector<double> &levels() const { return *chunkLevels; }
    // The input's SHA-256 (64 lowercase hex digits) from the run's read; empty before a run.
    const QByteArray &inputSha256() const { return sha256; }

private:
    const Settings settings;
    const Progress progress;
    std::uint64_t runSeed = 0;
    QString damage;
    RenderList rl;
    PaintBrush paintbrush{rl};
    std::shared_ptr<const FrequencyList> freqlist = std::make_shared<FrequencyList>();
    std::shared_ptr<const std::vector<double>> chunkLevels = std::make_shared<std::vector<double>>();
    QByteArray sha256;
};
