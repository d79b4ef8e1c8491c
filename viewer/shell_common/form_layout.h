#pragma once
// The main window's layout rule, in twips (15 twips to a pixel), as a pure function.
#include <cmath>

inline constexpr double kTwipsPerPixel = 15.0;

inline int twipsToPixels(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

// Positions and sizes that the layout changes, in twips.
struct FormGeometry {
    double PrgBarWidth = 9495;
    double PrgBarTop = 6840;
    double TreeWidth = 3855;
    double TreeHeight = 5895;
    double TxtDebugLeft = 4080;
    double TxtDebugHeight = 5895;
    double TxtDebugWidth = 5295;
};

// Lays out for a window whose outer width and height are W and H twips, starting from
// the current geometry: a step that would give a negative size is skipped and its
// value kept. Halves are exact (W / 2 may end in .5).
FormGeometry Form_Resize(double W, double H, FormGeometry current);
