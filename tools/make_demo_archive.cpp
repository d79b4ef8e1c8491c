// Writes the small demo SGA archive that the build leaves in build/demo/demo.sga, so a
// newcomer has something to open. The texts are our own; the archive is packed by
// the same code as tarrock-cli's pack.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>

#include "errors.h"
#include "fs.h"
#include "sga_pack.h"

namespace fs = std::filesystem;

namespace {

std::string repeatLines(const std::string& line, int n) {
    std::string out;
    for (int i = 1; i <= n; ++i) out += line + " " + std::to_string(i) + "\r\n";
    return out;
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    platform::writeFileReplacing(platform::pathBytes(file), text.data(), text.size());
    // A fixed time, so every build packs the same bytes.
    const std::chrono::sys_seconds newYear2024{std::chrono::seconds{1704067200}};
    fs::last_write_time(file, fs::file_time_type::clock::from_sys(newYear2024));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_demo_archive OUTPUT\n";
        return 2;
    }
    const fs::path out(argv[1]);
    const fs::path src = out.parent_path() / "demo-source";
    try {
        fs::remove_all(src);
        write(src / "readme.txt",
              "This is Tarrock's demo archive.\r\n"
              "Select a file in the tree and press Save Selected File, or press Save All Files\r\n"
              "in Archive: the files are written below the data folder of the current directory.\r\n");
        write(src / "credits.txt", repeatLines("Thanks to everyone who keeps old games alive, line", 40));
        write(src / "art" / "palette.txt", "sky=#203050\r\nsea=#104060\r\nsand=#d0b080\r\n");
        write(src / "art" / "fx" / "sparks.txt", repeatLines("spark", 200));
        write(src / "art" / "fx" / "smoke.txt", "grey, slow, rising\r\n");
        write(src / "art" / "ships" / "frigate.txt", repeatLines("hull plate", 120));
        write(src / "scripts" / "startup.lua",
              "-- runs when the level starts\r\nfunction OnInit()\r\n  print(\"hello\")\r\nend\r\n");
        PackSgaArchive(src.string(), out.string(), SgaPackOptions{});
        fs::remove_all(src);
    } catch (const std::exception& e) {
        std::cerr << "make_demo_archive: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
