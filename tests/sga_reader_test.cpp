#include <gtest/gtest.h>

#include "recording_ports.h"
#include "sga_reader.h"
#include "sga_writer.h"
#include "temp_dir.h"

TEST(SgaReader, Smoke) {
    TempDir dir;
    SgaWriter w;
    w.Directories[0].NextFile = 1;
    w.addStored("a.txt", "hello");
    w.writeTo(dir.file("a.sga"));
    RecordingPorts ports;
    SgaCatalogue cat;
    EXPECT_TRUE(ReadSgaArchive(ports, cat, dir.file("a.sga")));
    EXPECT_EQ(ports.Log.size(), 21u);
}
