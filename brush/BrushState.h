#pragma once

#include "sound/FrequencyEntry.h"

#include <array>
#include <memory>
#include <variant>
#include <vector>

// A point of the brush's geometry. Two points are the same vertex only when both coordinates are
// exactly equal (no fuzzy comparison, unlike QPointF).
struct BrushPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const BrushPoint &a, const BrushPoint &b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const BrushPoint &a, const BrushPoint &b) { return !(a == b); }
};
using BrushTriangle = std::array<BrushPoint, 3>;
using BrushEdge = std::array<BrushPoint, 2>;

// The state layouts of the algorithms that keep state, each with its values right after its reset.

// Dynamite, Ball of Yarn, 3-D Symmetry and Spirograph (resetStrokes).
struct StrokeState {
    double x = 0;          // previous point
    double y = 0;
    double stepAngle = 0;  // running sum of 0.1 steps
};

// Spiraling Circles (resetSpiralingCircles).
struct CirclesState {
    double angle = 0;       // accumulator a
    double ringCounter = 0; // b
};

// Colorful Void (resetColorfulVoid): the whirling square's corners, top right first, and the replay counter.
struct VoidState {
    std::array<BrushPoint, 4> corners{{{1, 1}, {1, -1}, {-1, -1}, {-1, 1}}};
    long long replayCounter = 0;
};

// Vortex (resetVortex).
struct VortexState {
    double angleUnit = 3.14159265359; // used in place of pi
    double radius = 0.1;
    double turn = 0.1;
    bool firstCall = true;
    double maxFreq = 0;
    bool growing = true;
};

// Illuminate Snake (resetIlluminateSnake).
struct SnakeState {
    double angleUnit = 3.14159265359;
    double pathRadius1 = 0.025;
    double turn = 0.1;
    bool firstCall = true;
    double maxFreq1 = 0;
    double maxFreq2 = 0;
    double pathRadius2 = 0.025;
};

// Triangle Stacker (resetTriangleStacker).
struct StackerState {
    bool firstCall = true;
    long long replayIndex = 0;
};

using AlgorithmRecord =
    std::variant<std::monostate, StrokeState, CirclesState, VoidState, VortexState, SnakeState, StackerState>;

// The brush's one state record: algorithmState in the layout of the algorithm it was reset for, and the
// triangle and open-edge stores of Colorful Void and Triangle Stacker.
struct BrushState {
    AlgorithmRecord algorithmState;
    std::vector<BrushTriangle> triangles;
    std::vector<BrushEdge> edges;
};
