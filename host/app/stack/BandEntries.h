#pragma once

#include "SourceExport.h"

#include <string>
#include <vector>

namespace gridexport {

// Where band `band` of a source goes whose outputs are `dest`: its stem with _b<band>, e.g. dem_b2.asc.
std::string BandDest(const std::string& dest, int band);

// Every band of each entry whose source takes all its bands (--all-bands) as an entry of its own, the bands of one
// source in order and next to each other; a source of one band, an entry of one band and an entry whose source GDAL
// cannot open stay as they are (the last for its road to say why). Raises
// std::runtime_error, before anything is written, when two outputs would be one file.
std::vector<SourceEntry> EveryBand(const std::vector<SourceEntry>& entries);

}  // namespace gridexport
