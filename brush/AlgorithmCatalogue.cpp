#include "brush/AlgorithmCatalogue.h"

namespace {
using B = PaintBrush;
constexpr auto Index = SecondInput::ChunkIndex;
constexpr auto Level = SecondInput::SpectrumLevel;
constexpr auto Long = ChunkSizeList::Long;
constexpr auto Short = ChunkSizeList::Short;

const std::array<AlgorithmInfo, 12> catalogue{{
    {1, "Frequency Dots", &B::algorithm1, Index, nullptr, Long},
    {2, "Dynamite", &B::algorithm2, Index, &B::SetAlg2345, Long},
    {3, "Ball of Yarn", &B::algorithm3, Index, &B::SetAlg2345, Long},
    {4, "3-D Symmetry", &B::algorithm4, Level, &B::SetAlg2345, Long},
    {5, "Spirograph", &B::algorithm5, Level, &B::SetAlg2345, Long},
    {6, "Colorful Void", &B::algorithm6, Level, &B::SetAlg6, Short},
    {7, "Vortex", &B::algorithm7, Level, &B::SetAlg7, Long},
    {8, "Illuminate Snake", &B::algorithm8, Level, &B::SetAlg8, Long},
    {9, "Triangle Stacker", &B::algorithm9, Level, &B::SetAlg9, Short},
    {10, "Spiraling Circles", &B::algorithm10, Level, &B::SetAlg10, Long},
    {11, "Circulating Squares", &B::algorithm11, Index, nullptr, Long},
    {12, "Sporadic Squares", &B::algorithm12, SecondInput::Nothing, nullptr, Long},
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
    static const std::vector<int> longList{1024, 2048, 4096, 8192, 16384, 32768, 65536, 131072};
    static const std::vector<int> shortList{16384, 32768, 65536, 131072};
    return list == ChunkSizeList::Long ? longList : shortList;
}
