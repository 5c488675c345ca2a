/*
 * Keeps the one table of the twelve drawing algorithms and answers lookups into it. Each row ties
 * a number and its combo text to the PaintBrush member that draws, the kind of second input that
 * member gets, an optional reset member and the chunk-size list to offer. Lookup by number indexes
 * the array directly, while lookup by name scans it for the first case-insensitive match.
 */
#include "brush/AlgorithmCatalogue.h"

namespace {
using B = PaintBrush;
constexpr auto Index = SecondInput::ChunkIndex;
constexpr auto Level = SecondInput::SpectrumLevel;
constexpr auto Long = ChunkSizeList::Long;
constexpr auto Short = ChunkSizeList::Short;

// Rows must stay in number order, because algorithmByNumber reads index number - 1 without
// searching; for example, number 6 reads row 5, Colorful Void.
const std::array<AlgorithmInfo, 12> catalogue{{
    {1, "Frequency Dots", &B::drawFrequencyDots, Index, nullptr, Long},
    {2, "Dynamite", &B::drawDynamite, Index, &B::resetStrokes, Long},
    {3, "Ball of Yarn", &B::drawBallOfYarn, Index, &B::resetStrokes, Long},
    {4, "3-D Symmetry", &B::drawThreeDSymmetry, Level, &B::resetStrokes, Long},
    {5, "Spirograph", &B::drawSpirograph, Level, &B::resetStrokes, Long},
    {6, "Colorful Void", &B::drawColorfulVoid, Level, &B::resetColorfulVoid, Short},
    {7, "Vortex", &B::drawVortex, Level, &B::resetVortex, Long},
    {8, "Illuminate Snake", &B::drawIlluminateSnake, Level, &B::resetIlluminateSnake, Long},
    {9, "Triangle Stacker", &B::drawTriangleStacker, Level, &B::resetTriangleStacker, Short},
    {10, "Spiraling Circles", &B::drawSpiralingCircles, Level, &B::resetSpiralingCircles, Long},
    {11, "Circulating Squares", &B::drawCirculatingSquares, Index, nullptr, Long},
    {12, "Sporadic Squares", &B::drawSporadicSquares, SecondInput::Nothing, nullptr, Long},
}};
} // namespace

const std::array<AlgorithmInfo, 12> &algorithmCatalogue()
{
    return catalogue;
}

const AlgorithmInfo *algorithmByNumber(int number)
{
    if (number < 1 || number > static_cast<int>(catalogue.size()))
        return nullptr;
    return &catalogue[static_cast<size_t>(number - 1)];
}

const AlgorithmInfo *algorithmByName(const QString &name)
{
    for (const AlgorithmInfo &info : catalogue)
        if (name.compare(QLatin1String(info.name), Qt::CaseInsensitive) == 0)
            return &info;
    return nullptr;
}

const std::vector<int> &chunkSizes(ChunkSizeList list)
{
    // Both lists are function-local statics built once, so the returned reference stays valid for
    // the whole program.
    static const std::vector<int> longList{1024, 2048, 4096, 8192, 16384, 32768, 65536, 131072};
    static const std::vector<int> shortList{16384, 32768, 65536, 131072};
    return list == ChunkSizeList::Long ? longList : shortList;
}
