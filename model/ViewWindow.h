#pragma once

// The range of the view window's zoom factor, the same for the canvas's mouse zoom, exported
// pictures, videos, recipes and the renderer: at 1 the square [-1, 1] fills the shorter side,
// at 1000 a thousandth of it does.
constexpr double minZoom = 1.0;
constexpr double maxZoom = 1000.0;
