#pragma once

#include "brush/BrushState.h"

// How the algorithms turn a chunk's numbers into sizes and colours.

// A size that follows the chunk's spectrum level (an unnormalised FFT magnitude): `atQuiet` for
// levels up to 10000, `atLoud` from 200000, and in between `from` plus `span` times the level's
// share of the way from 10000 to 200000. A level that is not a number gives one that is not either.
double levelRamp(double level, double atQuiet, double atLoud, double from, double span);

// The ramp without jumps at its ends: `from` up to 10000, `from + span` from 200000.
double levelRamp(double level, double from, double span);

// The hue of the chunk's first peak frequency (0 Hz for an empty entry): ten degrees per Hz,
// wrapped to 0..359 (a negative frequency gives a negative hue).
int frequencyHue(const FreqEntry &data);
