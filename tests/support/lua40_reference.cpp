/*
 * Runs an external compiler inside a temporary folder made for each call, handing it input as
 * files there and reading back its output. Failures come back as values rather than exceptions of
 * its own: a reason, a message, or a parenthesised line in place of the listing.
 */
#include "lua40_reference.h"

#include <filesystem>
#include <regex>

#include "run_program.h"
#include "temp_dir.h"

namespace lua40test {

std::string whyNoLua40Compiler(const std::string& compiler) {
    if (compiler.empty()) return "the reference compiler luac40 is a Linux program; this build does not run it";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(compiler, ec))
        return "the reference compiler is absent (" + compiler + "): ../shared/lua40 is not beside the project";
    return "";
}

Compiled compileLua40(const std::string& compiler, const std::string& source,
                      const std::string& name, bool stripped) {
    TempDir dir;
    writeFileBytes(dir.file(name), source);
    std::vector<std::string> args;
    if (stripped) args.push_back("-s");
    // The source is named relative to the run's working folder, so the temporary path does not
    // enter the argument.
    args.insert(args.end(), {"-o", dir.file("out.luac"), name});
    ProgramRun run = runProgram(compiler, args, dir.path());
    Compiled c;
    c.Ok = run.Status == 0;
    c.Message = run.Err.empty() ? run.Out : run.Err;
    if (run.Status == 127 && c.Message.empty()) c.Message = "cannot run " + compiler;
    if (c.Ok) c.Chunk = readFileBytes(dir.file("out.luac"));
    return c;
}

std::string listLua40(const std::string& compiler, const std::string& chunk) {
    TempDir dir;
    writeFileBytes(dir.file("in.luac"), chunk);
    ProgramRun run = runProgram(compiler, {"-l", "-p", "in.luac"}, dir.path());
    if (run.Status != 0) return "(no listing: " + run.Err + ")";
    // The lead-in goes with the number: " at 0x5f" and a tab followed by "; 0x5f" both vanish
    // whole.
    static const std::regex address(" at 0x[0-9a-fA-F]+|\t; 0x[0-9a-fA-F]+");
    return std::regex_replace(run.Out, address, "");
}

}  // namespace lua40test
