#pragma once
// The printer, the only stage that knows lines and layout. It writes the syntax tree in the
// order the compiler reads it, token by token, and notes after which token the compiler
// emits each instruction: an instruction's line is the line of the last token read before
// it. Then it gives every token a line, so that each instruction gets the line the chunk
// records (adding a ";" or a "," that the grammar allows where two instructions after one
// token need two lines), fills gaps with blank lines, and writes the text.
#include <string>

#include "syntax_tree.h"

namespace corvane {

// The source text of tree (its main function and, inside it, the nested ones).
std::string printTree(const SyntaxTree& tree);

// A number written so that the compiler reads back the same double.
std::string numberText(double d);

// A string constant in double quotes with escapes for what cannot stand as it is.
std::string quoteString(const std::string& s);

}  // namespace corvane
