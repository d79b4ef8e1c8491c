#pragma once
// Chunks of deep nesting and long chains, written straight into bytes exactly as the
// reference compiler compiles their source (a one-line program), in time linear in their
// size: sizes that the compiler itself could not take (or only slowly) cost nothing.
// The decompiler's fuzz target builds them from its input; a test checks small ones
// against the compiler.
#include <cstddef>
#include <cstdint>
#include <string>

namespace lua40test {

enum class Shape {
    Statements,  // nested if / while / repeat / function, one kind per level
    Calls,       // x = f(f(...f(a)...))
    Tables,      // x = {{...{a}...}}
    Not,         // x = not not ... a
    Minus,       // x = - - ... a
    Arithmetic,  // x = ((a + a) * a) ... with + - * / ^, one per term
    Concat,      // x = ((a .. a) .. a) ...
    AndOr,       // x = a and a or a ... with and / or, one per term
    Elseif,      // if a then [x = 1] elseif a then [x = 1] ... [else x = 1] end
    Skipped,     // x = f(a or 1 and a and nil or a ...): constants the compiler leaves out
};
constexpr int shapeCount = 10;

struct ShapeSpec {
    Shape shape = Shape::Statements;
    int size = 1;          // levels of nesting, operators of a chain, branches of an if
    std::string choices;   // byte k picks the variant of level, term or branch k (cycled)
    bool stripped = false; // without debug information
};

const char* shapeName(Shape shape);

// The program of spec on one line, as the compiler reads it ("@prog.lua").
std::string shapeSource(const ShapeSpec& spec);

// The chunk the reference compiler writes for shapeSource(spec) (compiled as prog.lua).
std::string shapeChunk(const ShapeSpec& spec);

// A spec from fuzzer input: byte 0 the shape (modulo shapeCount), byte 1 bit 0 stripped,
// bytes 2-4 the size (little-endian, at least 1, at most 100,000 levels of nesting,
// 1,000 of calls or tables (the stack holds a value per level), 300,000 operators or
// branches), the rest the choices. Function levels stop at 250 (the loader takes 200):
// deeper levels of the Statements shape become ifs.
ShapeSpec shapeFromBytes(const uint8_t* data, size_t size);

}  // namespace lua40test
