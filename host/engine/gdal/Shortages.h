#pragma once

#include "GdalErrors.h"

#include <gdal.h>

#include <string>

namespace kesto::engine {

// GDAL and PROJ take a file they cannot open for a file that is not there, whatever the reason: a source's side
// file (its .prj, its .aux.xml) or PROJ's database, left unread for want of a descriptor or of memory, would
// make the source's system another or none. These turn such a shortage into the failure it is (BaseException
// naming the file and the shortage); a file that is really absent or unreadable passes.

// PROJ's database, opened on this thread's context (GDAL keeps one per thread, and the database stays open with
// it), so that what GDAL reads of a system on this thread next has the database behind it.
void RequireProjDatabase();

// After GDAL could not open `path`: raises when the file is there but the process could not open it.
void RequireNoShortageOpening(const std::string& path);

// After GDAL opened `dataset`: raises when GDAL ran out of memory meanwhile, or when a file that GDAL names for
// it (the side files it looked for) cannot be opened now for want of descriptors or memory.
void RequireSideFilesRead(GDALDatasetH dataset, const GdalErrorCapture& errors);

}  // namespace kesto::engine
