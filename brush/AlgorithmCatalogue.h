#pragma once

#include "brush/PaintBrush.h"

#include <QString>

#include <array>
#include <vector>

// What `draw` passes an algorithm as its second input.
enum class SecondInput { ChunkIndex, SpectrumLevel, Nothing };
// Which chunk sizes the window offers while an algorithm is selected.
enum class ChunkSizeList { Long, Short };

struct AlgorithmInfo {
    int number;          // 1 to 12; the algorithm combo's index is number - 1
    const char *name;    // the text in the algorithm combo
    void (PaintBrush::*operation)(const FreqEntry &, double);
    SecondInput input;
    void (PaintBrush::*reset)(); // nullptr: selecting it resets nothing
    ChunkSizeList chunkSizes;
};

// The twelve algorithms in combo order. Everything that needs to know about the algorithms (the
// combo, `draw`, the selection handler, the command-line renderer) reads this one table.
const std::array<AlgorithmInfo, 12> &algorithmCatalogue();

// The algorithm with this number, or nullptr.
const AlgorithmInfo *algorithmByNumber(int number);
// The algorithm whose combo text is `name`, compared case-insensitively, or nullptr.
const AlgorithmInfo *algorithmByName(const QString &name);

// The sizes, in frames per chunk, of the long list (1024 to 131072) or the short one (16384 to 131072).
const std::vector<int> &chunkSizes(ChunkSizeList list);
