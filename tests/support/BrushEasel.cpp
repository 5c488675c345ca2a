#include "support/BrushEasel.h"

#include "brush/AlgorithmCatalogue.h"

#include <memory>

std::vector<ShapeRecord> recordsOf(const RenderList &rl)
{
    const RenderList::View records = rl.view();
    std::vector<ShapeRecord> out;
    for (int i = 0; i < records.length(); ++i)
        out.push_back(*records.get(i));
    return out;
}

void BrushEasel::select(int number)
{
    const AlgorithmInfo *info = algorithmByNumber(number);
    QVERIFY(info);
    if (info->reset)
        (brush.*(info->reset))();
    brush.currentAlgorithm = number;
}

void BrushEasel::startRun()
{
    brush.bindRun(std::make_shared<FrequencyList>(FrequencyList{{440}}));
}
