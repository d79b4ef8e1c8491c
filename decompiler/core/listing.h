#pragma once
// Text views of a loaded chunk: the instruction listing and a short summary.
#include <string>

#include "chunk.h"

namespace corvane {

// The listing of every function (main first, nested ones depth first): a header per
// function and one line per instruction with its line, opcode, arguments and a comment.
std::string listChunk(const Chunk& chunk);

// Header fields, then per function its place, counts and sizes.
std::string describeChunk(const Chunk& chunk);

// The name of local slot `slot` active at instruction pc, or nullptr when unknown.
const std::string* localName(const Function& f, int slot, int pc);

// A number as the listing writes it ("%.16g").
std::string listingNumber(double d);

}  // namespace corvane
