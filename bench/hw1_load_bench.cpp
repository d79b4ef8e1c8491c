// Times ReadHw1Archive on catalogues of realistic shape (names three or four levels
// deep, a few dozen directories) through recording events and, when built with the
// windows, through frmBIG with the debug file on and off.
#include <chrono>
#include <cstdio>

#include "hw1_reader.h"
#include "hw1_writer.h"
#include "recording_events.h"
#include "temp_dir.h"

#ifdef TARROCK_BENCH_WINDOW
#include <QApplication>

#include "frm_big.h"
#include "memory_settings.h"
#endif

namespace {

double seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Since 40 and 7 share no factor, the records spread over 280 different subdirectories; record 300
// becomes data\dir20\sub6\file300.dat. The record count in the archive's name keeps the two
// archives apart in the shared directory.
std::string makeArchive(const TempDir& dir, int records) {
    Hw1Writer w;
    for (int i = 0; i < records; ++i)
        w.add("data\\dir" + std::to_string(i % 40) + "\\sub" + std::to_string(i % 7) + "\\file" + std::to_string(i) +
              ".dat");
    const std::string path = dir.file("bench" + std::to_string(records) + ".big");
    w.writeTo(path);
    return path;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef TARROCK_BENCH_WINDOW
    // Qt needs the application object before the first widget, and it must outlive all of them.
    QApplication app(argc, argv);
#else
    (void)argc;
    (void)argv;
#endif
    TempDir dir;
    for (int records : {20000, 200000}) {
        const std::string path = makeArchive(dir, records);
        for (bool debug : {false, true}) {
            // Events and catalogue are new for each run, so the node count belongs to one load,
            // and they are set up before the clock starts.
            RecordingEvents events;
            events.DebugToFile = debug;
            Hw1Catalogue catalogue;
            auto start = std::chrono::steady_clock::now();
            ReadHw1Archive(events, catalogue, events.Tree, path);
            std::printf("engine  %7d records, debug %-3s: %.3f s (%d nodes)\n", records, debug ? "on" : "off",
                        seconds(start), events.Tree.count());
        }
#ifdef TARROCK_BENCH_WINDOW
        for (bool debug : {false, true}) {
            frmBIG f(nullptr, std::make_unique<MemorySettings>());
            f.show();
            // The command is run only if the option differs from the wanted state. This comes
            // before the clock starts, so it is not timed.
            if (f.app().checked(Command::DebugToFile) != debug) f.app().run(Command::DebugToFile);
            auto start = std::chrono::steady_clock::now();
            f.OpenArchive(QString::fromStdString(path));
            // Handles the events that opening left pending, so their cost is part of the window's
            // time.
            QApplication::processEvents();
            std::printf("window  %7d records, debug %-3s: %.3f s (%d nodes)\n", records, debug ? "on" : "off",
                        seconds(start), f.tree().count());
        }
#endif
    }
    return 0;
}
