// FormatCell and the data line against printf's "%.6f" in the C locale, for any float bit patterns. Each cell is
// formatted into a heap block of exactly the promised capacity, so that a write past it is caught; the line is
// written through the grid file's own buffer.
#include "Reference.h"
#include "ScratchFile.h"
#include "asciigrid/CellFormat.h"
#include "asciigrid/DataLineWriter.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using KESTO::Solvers::cellTextCapacity;
using KESTO::Solvers::DataLineWriter;
using KESTO::Solvers::FormatCell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzref::ScratchFile scratch;
    // One float per four bytes; the first is also the line's no-data value, which the writer formats ahead.
    const std::size_t count = size / sizeof(float);
    if (count == 0) {
        return 0;
    }
    std::vector<float> values(count);
    std::memcpy(values.data(), data, count * sizeof(float));

    const auto cell = std::make_unique<char[]>(cellTextCapacity);
    std::string line;
    for (const float value : values) {
        const char* end = FormatCell(value, cell.get());
        const std::string text(cell.get(), static_cast<std::size_t>(end - cell.get()));
        const std::string expected = fuzzref::ClassicPrintf("%.6f", static_cast<double>(value));
        if (text != expected) {
            fuzzref::Finding(fuzzref::ClassicPrintf("FormatCell of the float %08X gives \"%s\", printf \"%s\"",
                                                    std::bit_cast<std::uint32_t>(value), text.c_str(),
                                                    expected.c_str()));
        }
        line += expected + ' ';
    }
    line += "\r\n";

    // A few lines in a row, the way a band is written.
    const int lines = 1 + data[0] % 3;
    DataLineWriter writer(static_cast<std::uint32_t>(count), values.front());
    TextFile& file = scratch.Fresh();
    for (int i = 0; i < lines; ++i) {
        writer.Write(file, values.data());
    }
    std::string expected;
    for (int i = 0; i < lines; ++i) {
        expected += line;
    }
    if (scratch.Written() != expected) {
        fuzzref::Finding("DataLineWriter's lines differ from the cells' texts for " + std::to_string(count) +
                         " values");
    }
    return 0;
}
