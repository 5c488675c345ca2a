#pragma once

#include "brush/BrushState.h"
#include "brush/PaintBrush.h"
#include "model/RenderList.h"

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
        int algorithm = 1;      // 1 to 12
        int chunkSize = 16384;  // frames per chunk
        std::optional<std::uint64_t> seed; // none: one drawn at random, see seed()
        // A recipe's input hash (64 lowercase hex digits): a file with another refuses the run
        // before anything is drawn. None: any file.
        std::optional<QByteArray> requiredSha256;
    };
    // Called on the worker after each chunk drawn, with the chunks drawn so far and their number.
    using Progress = std::function<void(int drawn, int chunks)>;

    explicit RenderJob(Settings settings, Progress progress = {});
    RenderJob(const RenderJob &) = delete;
    RenderJob &operator=(const RenderJob &) = delete;

    // Renders the file (any sound format, see analyseSoundFile); false with the one-line reason
    // when it cannot be loaded or is not the recipe's input.
    bool run(const QString &path, QString *error);
    // The one line telling of damaged packets skipped in the last run; empty when none were.
    const QString &warning() const { return damage; }

    const RenderList &picture() const { return rl; }
    // The seed of the random source: the one given, or the one drawn for this job.
    std::uint64_t seed() const { return runSeed; }
    // The run's frequency entries and levels, in chunk order; empty before a run.
    const FrequencyList &frequencies() const { return *freqlist; }
    const std::vector<double> &levels() const { return *chunkLevels; }
    // The input's SHA-256 (64 lowercase hex digits) from the run's read; empty before a run.
    const QByteArray &inputSha256() const { return sha256; }

private:
    const Settings settings;
    const Progress progress;
    const std::uint64_t runSeed;
    QString damage;
    RenderList rl;
    PaintBrush paintbrush{rl};
    std::shared_ptr<const FrequencyList> freqlist = std::make_shared<FrequencyList>();
    std::shared_ptr<const std::vector<double>> chunkLevels = std::make_shared<std::vector<double>>();
    QByteArray sha256;
};
