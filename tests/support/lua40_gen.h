#pragma once
// Lua 4.0 programs written from a seed, for testing the decompiler against the reference
// compiler: compile one, decompile the chunk, compile the result and compare the bytes.
#include <cstdint>
#include <string>

namespace lua40test {

// The text of a Lua 4.0 program that the reference compiler accepts; the same seed always
// gives the same text, on every platform. Each seed picks a kind of program (a game-style
// script of tables and functions, deep nesting, long functions, many constants and
// locals, dense conditions, closures) and a layout: where tables' braces, calls'
// parentheses, `end`, `else` and `then` stand, blank lines, comments, `,` and `;`,
// expressions continued over lines, indentation, and line breaks between any two tokens.
std::string generateLua40Program(uint64_t seed);

// A short name of the kind of program the seed gives ("script", "deep", ...), for reports.
std::string lua40ProgramKind(uint64_t seed);

}  // namespace lua40test
