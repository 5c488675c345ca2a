/*
 * Test helpers around a RenderList and its PaintBrush: they copy and compare records, and they
 * reproduce what the selection handler and a worker do before painting.
 */
#include "support/BrushEasel.h"

#include "runs/ChunkDrawing.h"

#include <algorithm>
#include <memory>

std::vector<ShapeRecord> recordsOf(const RenderList &rl)
{
    const RenderList::View records = rl.view();
    std::vector<ShapeRecord> out;
    for (int i = 0; i < records.length(); ++i)
        out.push_back(*records.get(i));
    return out;
}

bool identicalRecords(const std::vector<ShapeRecord> &first, const std::vector<ShapeRecord> &second)
{
    // Passing both ranges makes a length mismatch compare false, and plain == on each field
    // demands bit-exact values.
    return std::equal(first.begin(), first.end(), second.begin(), second.end(),
                      [](const ShapeRecord &x, const ShapeRecord &y) {
                          return x.kind == y.kind && x.geometry == y.geometry && x.fill == y.fill &&
                                 x.rgba == y.rgba && x.stamp == y.stamp;
                      });
}

void BrushEasel::select(int number)
{
    QVERIFY(selectAlgorithm(brush, number));
    brush.currentAlgorithm = number;
}

void BrushEasel::startRun()
{
    // Every run is bound to a frequency list holding only 440.
    brush.bindRun(std::make_shared<FrequencyList>(FrequencyList{{440}}));
}
