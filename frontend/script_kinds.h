#pragma once
// The 21 script kinds of Mirelund's check boxes: each caption is a file extension
// without the dot. The index is the order in which a scan collects the kinds; row and
// column place the box on the window (not in index order).
#include <array>
#include <string_view>

namespace mirelund {

struct ScriptKind {
    int Index;
    std::string_view Caption;
    int Row;     // 1 to 3
    int Column;  // 1 to 7
    int Width;   // twips
};

inline constexpr std::array<ScriptKind, 21> kScriptKinds = {{
    {0, "ship", 1, 1, 735},      {1, "wepn", 1, 2, 855},     {2, "nis", 1, 3, 735},
    {3, "events", 1, 4, 975},    {4, "campaign", 1, 7, 1095}, {5, "lua", 1, 5, 735},
    {6, "miss", 2, 1, 855},      {7, "anim", 2, 2, 735},     {8, "pebble", 2, 3, 975},
    {9, "nebula", 2, 4, 855},    {10, "flare", 2, 5, 855},   {11, "level", 2, 6, 855},
    {12, "mad", 2, 7, 735},      {13, "mc", 3, 1, 735},      {14, "resource", 3, 2, 1215},
    {15, "navs", 3, 3, 735},     {16, "wf", 3, 4, 735},      {17, "subs", 3, 5, 735},
    {18, "ti", 3, 6, 735},       {19, "mres", 3, 7, 855},    {20, "madstate", 1, 6, 975},
}};

// Tops of the three rows and lefts of the seven columns, in twips; every box is
// kKindBoxHeight high.
inline constexpr std::array<int, 3> kKindRowTops = {6840, 7200, 7560};
inline constexpr std::array<int, 7> kKindColumnLefts = {120, 960, 1920, 2760, 3720, 4680, 5640};
inline constexpr int kKindBoxHeight = 375;

}  // namespace mirelund
