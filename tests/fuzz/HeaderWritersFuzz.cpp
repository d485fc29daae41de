// SPDX-License-Identifier: MIT
// Both header writers for any counts and values: six lines, each a keyword padded to 14 columns, the value, CR LF.
// ArcView values are printf's "%d" and "%f" in the C locale; ArcGIS values are the general format of the system
// culture, whichever symbols it has.
#include "FakeEngine.h"
#include "Reference.h"
#include "ScratchFile.h"
#include "SystemString.h"
#include "asciigrid/HeaderWriters.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

struct Input {
    std::uint32_t ncols;
    std::uint32_t nrows;
    double xllcorner;
    double yllcorner;
    double cellsize;
    float noValue;  // widened to double, as the export passes it
    std::uint8_t culture;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fakes::FakeEngineFixture engine;
    static fuzzref::ScratchFile scratch;
    Input in{};
    if (size < sizeof in) {
        return 0;
    }
    std::memcpy(&in, data, sizeof in);
    const bool arcGIS = (in.culture & 0x80) != 0;
    const NumberFormatInfo format = fuzzref::Culture(in.culture);
    LocalizationManager::get_Instance()->set_SystemCulture({"fuzz", format});

    TextFile& file = scratch.Fresh();
    const double noValue = in.noValue;
    KESTO::Solvers::WriteHeader(file, arcGIS ? arcGISDialect : arcViewDialect, in.ncols, in.nrows, in.xllcorner,
                                in.yllcorner, in.cellsize, noValue);

    const auto real = [&](double value) {
        return arcGIS ? Utf16ToUtf8(fuzzref::General15(value, format)) : fuzzref::ClassicPrintf("%f", value);
    };
    const std::string expected = fuzzref::ClassicPrintf("ncols         %d\r\n", static_cast<std::int32_t>(in.ncols)) +
                                 fuzzref::ClassicPrintf("nrows         %d\r\n", static_cast<std::int32_t>(in.nrows)) +
                                 "xllcorner     " + real(in.xllcorner) + "\r\n" + "yllcorner     " +
                                 real(in.yllcorner) + "\r\n" + "cellsize      " + real(in.cellsize) + "\r\n" +
                                 "NODATA_value  " + real(noValue) + "\r\n";
    const std::string written = scratch.Written();
    if (written != expected) {
        fuzzref::Finding(std::string(arcGIS ? "ArcGIS" : "ArcView") + " header\n" + fuzzref::Printable(written) +
                         "\nexpected\n" + fuzzref::Printable(expected));
    }
    return 0;
}
