#pragma once

#include "brush/BrushState.h"

#include <array>

class RenderList;

// The colour ring: red, magenta, blue, cyan, green, yellow and back to red over 0 to 1530.
std::array<int, 3> getRBG(int RBGVal);

// Illuminate Snake: one or two glowing heads that spiral out and then circle.
void illuminateSnake(SnakeState &s, const FreqEntry &data, double level, RenderList &rl);
