#include "support/BrushEasel.h"

#include "runs/ChunkDrawing.h"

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
    QVERIFY(selectAlgorithm(brush, number));
    brush.currentAlgorithm = number;
}

void BrushEasel::startRun()
{
    brush.bindRun(std::make_shared<FrequencyList>(FrequencyList{{440}}));
}
