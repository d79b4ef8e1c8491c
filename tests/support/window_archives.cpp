/*
 * Describes small archives as SgaWriter lists. Directories refer to files and subdirectories by
 * index ranges whose end is excluded, so the order of the add calls must match the numbers in the
 * directory table.
 */
#include "window_archives.h"

SgaWriter demoLikeArchive() {
    SgaWriter w;
    w.Directories = {{"", 1, 2, 0, 1}, {"art", 2, 2, 1, 2}};
    w.addStored("readme.txt", "hello");
    w.addCompressed("sky.txt", std::string(500, 's'));
    return w;
}

SgaWriter generatedArchive() {
    SgaWriter w;
    w.Tocs[0].Alias = "Attrib";
    const char* dirs[] = {"art", "art\\fx", "art\\ships", "scripts", "sound", "ui"};
    w.Directories = {{"", 1, 7, 0, 0}};
    for (int d = 0; d < 6; ++d) {
        // For d = 2 this is 10, so the directory holds files 10 to 14.
        const std::int16_t first = static_cast<std::int16_t>(5 * d);
        // 7 to 7 is an empty subdirectory range: there are seven directories, 0 to 6.
        w.Directories.push_back({dirs[d], 7, 7, first, static_cast<std::int16_t>(first + 5)});
        for (int f = 0; f < 5; ++f) {
            const std::string name = "file" + std::to_string(f) + ".dat";
            const std::string data(1000 + 100 * f, static_cast<char>('a' + d));
            if (f == 0)
                w.addStored(name, data);
            else
                w.addCompressed(name, data);
        }
    }
    w.Directories[1].FirstSubDir = 2;  // art holds fx and ships
    w.Directories[1].NextSubDir = 4;
    return w;
}
