#pragma once
// The small SGA archives the window tests (Qt and Windows API) open.
#include "sga_writer.h"

// Data: art (sky.txt, compressed) and readme.txt.
SgaWriter demoLikeArchive();
// Six directories of five files each, most of them compressed, below the alias Attrib:
// art (fx, ships), scripts, sound, ui; file F of directory D holds 1000 + 100 F bytes of
// the letter 'a' + D.
SgaWriter generatedArchive();
