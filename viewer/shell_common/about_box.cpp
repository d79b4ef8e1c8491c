/*
 * Builds the About box's texts and looks up the system-information program in the registry,
 * leaving the starting itself to the caller's function.
 */
#include "about_box.h"

#include "fs.h"
#include "registry.h"
#include "text.h"
#include "version.h"

std::string aboutVersionText() {
    const platform::ProgramVersion v = platform::programVersion();
    return "Version " + std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Revision);
}

std::string aboutDescriptionText() {
    return "Thanks to the modder who first worked out the archive format and wrote a tool for it, and to the "
           "modder who did the same for the first game's archives. Thanks also to the tester who helped fix a "
           "problem with user-made \".BIG\" files.\r\n\r\n"
           "Compression wrapper class by the Tarrock developers.";
}

std::string aboutDisclaimerText() {
    return "Tarrock is written and kept up by the Tarrock developers. Work on copies of your archives.";
}

bool startSysInfo(const ProgramStarter& start, const std::function<bool()>& whenUnnamed) {
    namespace reg = platform::registry;
    std::string value;
    // Once PATH is found its result is final: if start fails, false is returned and the folder
    // lookup below is not tried.
    if (reg::getKeyValue(reg::kLocalMachine, kSysInfoKey, "PATH", value)) return start(platform::pathFromAnsi(value));
    if (reg::getKeyValue(reg::kLocalMachine, kSysInfoLocationKey, "MSINFO", value)) {
        const std::string program = platform::pathFromAnsi(platform::nativePath(value + "\\MSINFO32.EXE"));
        // Here the file is checked first, because the registry names only a folder and the
        // program's name is appended to it.
        return platform::fileExists(program) && start(program);
    }
    // An empty function counts as false; calling it untested would throw std::bad_function_call.
    return whenUnnamed && whenUnnamed();
}
