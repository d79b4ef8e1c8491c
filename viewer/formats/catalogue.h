#pragma once
// The catalogue records of the loaded archives, alive for the whole run. A load of
// one kind re-creates only its own record.
#include "hw1_reader.h"
#include "sga_format.h"

struct modBIG {
    SgaCatalogue Sga;  // read by the extractors
    Hw1Catalogue Hw1;  // read by the HW1 extractors and verify
};
