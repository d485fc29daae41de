#pragma once

#include <optional>
#include <string>

enum class Resampling { nearest, bilinear, cubic };

// One source of a run as the user set it up: what it is, how it is read, how it is put onto a template's grid and
// what its output is called. Held once per source, from the command line or a recipe: the run, the source's view
// and the engine's warp all take this one struct.
struct SourceSettings {
    // As the user named it (UTF-8): a file, or a GDAL name such as NETCDF:"climate.nc":tas.
    std::string path;
    // The coordinate system the source is read with instead of its own: any text that ParseTargetSystem takes;
    // empty for its own.
    std::string system;
    // The band read, from 1; 0 for a colour image's colour bands and band 1 of any other raster.
    int band = 0;
    // Every band as a grid of its own.
    bool allBands = false;
    // Packed values read unpacked: the band's value times its scale plus its offset, as real numbers.
    bool unscale = false;
    // The no-data value that the source is read with and that every cell without data holds (a cell holding the
    // band's own no-data value, or NaN); unset for the band's own.
    std::optional<double> noData;
    // A raster on the same grid whose no-data cells read as no-data cells; empty for none.
    std::string mask;
    // A grid of classes: warped by nearest neighbour whatever `resampling` says.
    bool categorical = false;
    // The resampling onto a template's grid; unset: by the source's own kind.
    std::optional<Resampling> resampling;
    // The stem of the output's name; empty for the source's own.
    std::string name;
};
