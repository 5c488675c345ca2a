#pragma once

#include "brush/PaintBrush.h"
#include "model/RenderList.h"

#include <QColor>
#include <QString>
#include <QTest>

#include <variant>
#include <vector>

// Checks every channel of a colour, alpha included.
#define COMPARE_RGBA(colour, r, g, b, a)                                                                           \
    do {                                                                                                           \
        const QColor c_ = (colour);                                                                                \
        QCOMPARE(c_.red(), r);                                                                                     \
        QCOMPARE(c_.green(), g);                                                                                   \
        QCOMPARE(c_.blue(), b);                                                                                    \
        QCOMPARE(c_.alpha(), a);                                                                                   \
    } while (0)

// QCOMPARE on doubles is fuzzy; running sums and stored points must match to the last bit.
#define COMPARE_EXACT(actual, expected)                                                                            \
    QVERIFY2(double(actual) == double(expected),                                                                   \
             qPrintable(QString("%1 != %2").arg(double(actual), 0, 'g', 17).arg(double(expected), 0, 'g', 17)))

// A copy of every record in `rl`.
std::vector<ShapeRecord> recordsOf(const RenderList &rl);
// The same records in the same order, to the last bit of every field, stamps included.
bool identicalRecords(const std::vector<ShapeRecord> &first, const std::vector<ShapeRecord> &second);

// A fresh picture and the brush that paints on it.
struct BrushEasel {
    RenderList rl;
    PaintBrush brush{rl};

    // What the selection handler does: the catalogue's reset, then the number a run will use.
    void select(int number);

    // What a worker does once per run, before its first chunk.
    void startRun();

    std::vector<ShapeRecord> records() const { return recordsOf(rl); }

    // The brush's state record in the layout `State` of the selected algorithm.
    template <class State> State state() const { return std::get<State>(brush.stateSnapshot().algorithmState); }
};
