// SPDX-License-Identifier: MIT
// FormatCell and the data line against printf's "%.6f" in the C locale, for any float bit patterns. Each cell is
// formatted into a heap block of exactly the promised capacity, so that a write past it is caught; the line is
// written through the grid file's own buffer, once with the no-data cells as every cell and once as the ArcGIS
// header states the no-data value: a text that reads, as a double, as that header's 15 digits.
#include "Reference.h"
#include "ScratchFile.h"
#include "SystemString.h"
#include "asciigrid/CellFormat.h"
#include "asciigrid/DataLineWriter.h"
#include "asciigrid/HeaderWriters.h"

#include <bit>
#include <charconv>
#include <cmath>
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
    // The ArcGIS no-data cell: the header's digits in a double's reading, unless the six decimals already are.
    const float noValue = values.front();
    const std::string stated = Utf16ToUtf8(fuzzref::General15(noValue, NumberFormatInfo{}));
    const std::string noDataCell = KESTO::Solvers::NoDataCell(arcGISDialect, noValue);
    const auto read = [](const std::string& text) {
        double value = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    };
    const double statedValue = read(stated);
    const std::string ownText = fuzzref::ClassicPrintf("%.6f", static_cast<double>(noValue));
    if (std::isfinite(statedValue) ? read(noDataCell) != statedValue : noDataCell != ownText) {
        fuzzref::Finding(fuzzref::ClassicPrintf("the ArcGIS no-data cell of %08X is \"%s\", its header \"%s\"",
                                                std::bit_cast<std::uint32_t>(noValue), noDataCell.c_str(),
                                                stated.c_str()));
    }

    std::string line;
    std::string arcGISLine;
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
        arcGISLine +=
            (std::bit_cast<std::uint32_t>(value) == std::bit_cast<std::uint32_t>(noValue) ? noDataCell : expected) +
            ' ';
    }
    line += "\r\n";
    arcGISLine += "\r\n";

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

    DataLineWriter arcGISWriter(static_cast<std::uint32_t>(count), noValue, noDataCell);
    TextFile& arcGISFile = scratch.Fresh();
    arcGISWriter.Write(arcGISFile, values.data());
    if (scratch.Written() != arcGISLine) {
        fuzzref::Finding("DataLineWriter's line with the ArcGIS no-data cells differs for " + std::to_string(count) +
                         " values");
    }
    return 0;
}
