#pragma once
// Runs a built program for a test and captures what it printed.
#include <string>
#include <vector>

struct ProgramRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Runs program with args (no shell), in directory cwd when not empty, with standard
// input empty.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd = {});

// What a program printed with each CR LF as "\n" on Windows, whose C run-time writes
// every "\n" of a text stream as CR LF (a CR of the program's own stays visible);
// unchanged elsewhere.
std::string printedLines(const std::string& text);
