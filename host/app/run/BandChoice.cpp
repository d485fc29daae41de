#include "BandChoice.h"

#include <cstdio>

namespace gridexport {

namespace {

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

std::string Bands(int count) { return std::to_string(count) + (count == 1 ? " band" : " bands"); }

}  // namespace

BandVerdict JudgeBandChoice(const SourceBands& bands, int band, bool unscale) {
    BandVerdict verdict;
    if (band > bands.count) {
        verdict.refusal = "the source has " + Bands(bands.count) + ": there is no band " + std::to_string(band);
        return verdict;
    }
    if (band == 0 && bands.count > 1 && !bands.colourImage) {
        verdict.warnings.push_back({"bands", "the source has " + Bands(bands.count) +
                                                 ": band 1 was exported (-b N exports band N, --all-bands every "
                                                 "band as a grid of its own)"});
    }
    if (!unscale && (bands.scale != 1.0 || bands.offset != 0.0)) {
        verdict.warnings.push_back(
            {"packed", "band " + std::to_string(band == 0 ? 1 : band) + " holds packed values (scale " +
                           Number(bands.scale) + ", offset " + Number(bands.offset) +
                           "): they were written as stored; --unscale writes them unpacked"});
    }
    return verdict;
}

}  // namespace gridexport
