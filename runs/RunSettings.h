#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// What a run is: the sound it reads, the algorithm that draws it, its chunk size and its seed. The
// window, the renderer, videos and recipes each take one whole.
struct RunSettings {
    QString input;                     // the sound file; a recipe keeps its name without the folder
    int algorithm = 1;                 // 1 to 12
    int chunkSize = 16384;             // frames per chunk
    std::optional<std::uint64_t> seed; // the random source's; none: one drawn when the run is prepared
};
