#pragma once
// frmMain's layout in twips (15 to a pixel at 96 dots per inch), for every window that
// shows it. Places are from the client area's top left corner; those marked "in the
// frame" from fraProgress's. The script-kind boxes are placed by script_kinds.h.
namespace mirelund::layout {

struct Place {
    int Left, Top, Width, Height;
};

inline constexpr int kClientWidth = 6735;
inline constexpr int kClientHeight = 8610;

inline constexpr Place lblHW2dir{120, 120, 3255, 255};
// The root's text box leaves room on its line for the Browse button.
inline constexpr Place txtDir{120, 360, 2775, 315};
inline constexpr Place cmdBrowse{2955, 345, 825, 345};
inline constexpr Place cmdScan{3840, 240, 1335, 495};
inline constexpr Place cmdDecompile{5280, 240, 1335, 495};
inline constexpr Place Progress{120, 840, 5535, 495};
inline constexpr Place cmdExit{5760, 840, 855, 495};
inline constexpr Place fraProgress{120, 1440, 6495, 855};
inline constexpr Place lblPerc{120, 240, 1335, 255};      // in the frame
inline constexpr Place Percent{1560, 240, 495, 255};      // in the frame
inline constexpr Place lblFileNum{2280, 240, 975, 255};   // in the frame
inline constexpr Place FNum{3360, 240, 1215, 255};        // in the frame
inline constexpr Place lblFName{120, 480, 735, 255};      // in the frame
inline constexpr Place FileName{960, 480, 5415, 255};     // in the frame
inline constexpr Place lblDirCount{120, 2400, 3015, 255};
inline constexpr Place lstDir{120, 2640, 3015, 3570};
inline constexpr Place lblLuaCount{3360, 2400, 3255, 255};
inline constexpr Place lstLua{3360, 2640, 3255, 3570};
inline constexpr Place cmdSelectAll{4320, 6360, 975, 375};
inline constexpr Place cmdDeselectAll{5400, 6360, 1215, 375};
inline constexpr Place lblConvert{120, 6480, 2295, 255};
inline constexpr Place lblThanks{120, 8040, 6615, 495};

// Twips to pixels at 96 dots per inch, rounded as the toolkit of the design rounds.
constexpr int pixels(int twips) { return (twips + 7) / 15; }

}  // namespace mirelund::layout
