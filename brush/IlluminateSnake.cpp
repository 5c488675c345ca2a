#include "brush/IlluminateSnake.h"

std::array<int, 3> getRBG(int) { return {0, 0, 0}; }
void illuminateSnake(SnakeState &, const FreqEntry &, double, RenderList &) {}
