#pragma once
// Writing a file's whole content so that a reader never sees half of it:
// writeFileReplacing, declared with the OutputFile it uses.
#include "output_file.h"
