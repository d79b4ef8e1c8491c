// Writes the small demo SGA archive that the build leaves in build/demo/demo.sga, so a
// newcomer has something to open. Its texts are our own.
#include <iostream>
#include <string>

#include "sga_writer.h"

namespace {

std::string repeatLines(const std::string& line, int n) {
    std::string out;
    for (int i = 1; i <= n; ++i) out += line + " " + std::to_string(i) + "\r\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_demo_archive OUTPUT\n";
        return 2;
    }
    SgaWriter w;
    w.ArchiveType = "Tarrock demo archive";
    w.Tocs[0].Alias = "Data";
    w.Tocs[0].StartName = "data";
    // 0 root, 1 art, 2 scripts, 3 art\fx, 4 art\ships
    w.Directories = {
        {"", 1, 3, 0, 2, 0},
        {"art", 3, 5, 2, 3, 0},
        {"scripts", 5, 5, 3, 4, 0},
        {"art\\fx", 5, 5, 4, 6, 0},
        {"art\\ships", 5, 5, 6, 7, 0},
    };
    w.Tocs[0].EndDir = 5;
    w.Tocs[0].EndFile = 7;
    w.addStored("readme.txt",
                "This is Tarrock's demo archive.\r\n"
                "Select a file in the tree and press Save Selected File, or press Save All Files\r\n"
                "in Archive: the files are written below the data folder of the current directory.\r\n");
    w.addCompressed("credits.txt", repeatLines("Thanks to everyone who keeps old games alive, line", 40));
    w.addStored("palette.txt", "sky=#203050\r\nsea=#104060\r\nsand=#d0b080\r\n");
    w.addCompressed("startup.lua", "-- runs when the level starts\r\nfunction OnInit()\r\n  print(\"hello\")\r\nend\r\n");
    w.addCompressed("sparks.txt", repeatLines("spark", 200));
    w.addStored("smoke.txt", "grey, slow, rising\r\n");
    w.addCompressed("frigate.txt", repeatLines("hull plate", 120));
    try {
        w.writeTo(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
