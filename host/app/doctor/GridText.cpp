#include "GridText.h"

#include "PlainDecimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace gridexport {

namespace {

// A header line is short; a longer one means the file is not an ESRI grid.
constexpr std::size_t longestLine = 256;
constexpr const char* blanks = " \t\r\n";
// More header lines than any writer puts before the data: the file is something else.
constexpr std::size_t mostHeaderLines = 32;
// The cells are read in blocks of this size; a word longer than a block is no number.
constexpr std::size_t cellBlock = std::size_t{1} << 20;
// An unreadable word is told by its beginning.
constexpr std::size_t shownWord = 32;
constexpr std::uint64_t allCells = ~std::uint64_t{0};

constexpr std::array<bool, 256> blankBytes = [] {
    std::array<bool, 256> blank{};
    for (const unsigned char c : {' ', '\n', '\r', '\t', '\f', '\v'}) {
        blank[c] = true;
    }
    return blank;
}();

bool IsBlank(char c) { return blankBytes[static_cast<unsigned char>(c)]; }

// The value of a cell's word, as readers of ESRI grids take it: a number, nan or inf.
std::optional<double> CellValue(const char* begin, const char* end) {
    if (begin != end && *begin == '+') {
        ++begin;
    }
    double value = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// Whether a line is a data row: its first word is a number (nan and inf among them).
bool IsDataRow(const char* begin, const char* end) {
    while (begin != end && (*begin == ' ' || *begin == '\t' || *begin == '\r')) {
        ++begin;
    }
    if (begin == end || *begin == '\n') {
        return false;
    }
    const char first = *begin;
    if ((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.') {
        return true;
    }
    const char* wordEnd = std::find_if(begin, end, IsBlank);
    return CellValue(begin, wordEnd).has_value();
}

// A cell's word written with a fraction or an exponent, which makes GDAL read the grid as float32.
bool HasFraction(const char* begin, const char* end) {
    return std::any_of(begin, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; });
}

// The float that GDAL's float32 band holds for `value` (inf beyond the largest float and half its step).
float AsFloat(double value) {
    constexpr double beyondFloats = 3.4028235677973366e+38;
    if (std::fabs(value) >= beyondFloats) {
        return value < 0.0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

// The no-data value as a float32 grid compares it, once the grid is known to be one. A whole no-data value below
// 2^24 is a float whose neighbours are whole numbers apart: only a word with a fraction can round onto it, and
// that word makes the grid float32 itself. Above, any word may decide the grid, and each is looked at until one
// does.
class FloatNoData {
public:
    explicit FloatNoData(const NoDataRule& rule)
        : m_value(rule.value && std::isfinite(*rule.value) ? rule.value : std::nullopt),
          m_floatCells(rule.floatCells),
          m_watch(m_value && !m_floatCells && std::fabs(*m_value) >= wholeFloats) {
        if (m_value) {
            const double size = std::fabs(*m_value);
            m_negative = *m_value < 0.0;
            m_wholeDigits = size < 1.0 ? 0 : static_cast<int>(std::floor(std::log10(size))) + 1;
            if (size < wholeFloats) {
                m_whole = static_cast<std::uint32_t>(size);
            }
        }
    }

    // Whether the plain decimal may round onto the no-data value as a float: the same sign, and whole parts of
    // about as many digits. Most data cells fail this, and are never converted.
    bool Near(const PlainDecimal& cell) const {
        if (!m_value) {
            return false;
        }
        const int digits = static_cast<int>(cell.whole.size());
        // A no-data value that is 0 as a float is met by cells of either sign.
        if (AsFloat(*m_value) == 0.0F) {
            return digits == 0;
        }
        if (cell.negative != m_negative || digits < m_wholeDigits - 1 || digits > m_wholeDigits + 1) {
            return false;
        }
        // Below 2^24 a float's step is at most 1 (2 just above): only a whole part next to the value's can round
        // onto it.
        if (!m_whole) {
            return true;
        }
        std::uint32_t whole = 0;
        for (const char digit : cell.whole) {
            whole = 10 * whole + static_cast<std::uint32_t>(digit - '0');
        }
        return whole + 2 >= *m_whole && whole <= *m_whole + 2;
    }

    // Whether the word, in a float32 grid, is the no-data value.
    bool Equals(const char* begin, const char* end) {
        const std::optional<double> value = CellValue(begin, end);
        return value && Equals(begin, end, *value);
    }

    bool Equals(const char* begin, const char* end, double value) {
        if (!m_value || !(m_floatCells || HasFraction(begin, end))) {
            return false;
        }
        m_floatCells = true;
        m_watch = false;
        return AsFloat(value) == AsFloat(*m_value);
    }

    // Looks at each word while it may still decide that the grid is float32.
    void See(const char* begin, const char* end) {
        if (m_watch && HasFraction(begin, end)) {
            m_floatCells = true;
            m_watch = false;
        }
    }

private:
    static constexpr double wholeFloats = 16777216.0;

    std::optional<double> m_value;
    bool m_floatCells;
    bool m_watch;
    bool m_negative = false;
    int m_wholeDigits = 0;
    // The whole part of the value's size, when it is below 2^24.
    std::optional<std::uint32_t> m_whole;
};

}  // namespace

CellMask::CellMask(std::uint64_t cells) : m_cells(cells), m_words((cells + 63) / 64) {
    for (std::atomic<std::uint64_t>& word : m_words) {
        word.store(allCells, std::memory_order_relaxed);
    }
}

std::uint64_t CellMask::Count() const {
    std::uint64_t count = 0;
    for (std::size_t word = 0; word < m_words.size(); ++word) {
        std::uint64_t bits = m_words[word].load(std::memory_order_relaxed);
        const std::uint64_t first = 64 * static_cast<std::uint64_t>(word);
        if (m_cells - first < 64) {
            bits &= (std::uint64_t{1} << (m_cells - first)) - 1;
        }
        count += static_cast<std::uint64_t>(std::popcount(bits));
    }
    return count;
}

GridText::GridText(std::istream& in) : m_in(in) {}

bool GridText::Fill(std::size_t bytes, const std::string& name) {
    if (m_ended) {
        return false;
    }
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, Available());
        m_end -= m_begin;
        m_begin = 0;
    }
    if (m_buffer.size() < m_end + bytes) {
        m_buffer.resize(m_end + bytes);
    }
    m_in.read(m_buffer.data() + m_end, static_cast<std::streamsize>(bytes));
    if (m_in.bad()) {
        throw std::runtime_error("the file " + name + " cannot be read");
    }
    const auto read = static_cast<std::size_t>(m_in.gcount());
    m_end += read;
    m_ended = read == 0;
    return read > 0;
}

std::vector<HeaderLine> GridText::HeaderLines(const std::string& name) {
    std::vector<HeaderLine> header;
    for (;;) {
        // Only as much as one header line may hold beyond what was taken: a grid's head costs no more than that.
        while (Available() < longestLine && Fill(longestLine - Available(), name)) {
        }
        const char* begin = m_buffer.data() + m_begin;
        const char* end = begin + std::min(Available(), longestLine);
        if (begin == end || IsDataRow(begin, end)) {
            break;
        }
        const char* lineEnd = std::find(begin, end, '\n');
        if (lineEnd == end && Available() >= longestLine) {
            throw std::runtime_error("the file " + name + " is no ESRI ASCII grid: line " +
                                     std::to_string(header.size() + 1) + " is too long for a header line");
        }
        if (header.size() == mostHeaderLines) {
            throw std::runtime_error("the file " + name + " is no ESRI ASCII grid: no data row follows its first " +
                                     std::to_string(mostHeaderLines) + " lines");
        }
        const std::string text(begin, lineEnd);
        m_begin += static_cast<std::size_t>(lineEnd - begin) + (lineEnd == end ? 0 : 1);
        HeaderLine line;
        const std::size_t keyStart = text.find_first_not_of(blanks);
        if (keyStart != std::string::npos) {
            const std::size_t keyEnd = std::min(text.find_first_of(blanks, keyStart), text.size());
            line.key = text.substr(keyStart, keyEnd - keyStart);
            const std::size_t valueStart = text.find_first_not_of(blanks, keyEnd);
            if (valueStart != std::string::npos) {
                line.value = text.substr(valueStart, text.find_last_not_of(blanks) + 1 - valueStart);
            }
        }
        header.push_back(std::move(line));
    }
    return header;
}

CellCounts GridText::Cells(const NoDataRule& noData, CellMask* mask, const std::function<bool(std::size_t)>& blockRead,
                           const std::string& name) {
    CellCounts counts;
    const std::uint64_t masked = mask != nullptr ? mask->Cells() : 0;
    std::uint64_t bits = 0;
    bool stopped = false;
    std::string noDataText;
    const std::optional<PlainDecimal> noDataDecimal =
        noData.value ? PlainDecimalOf(*noData.value, noDataText) : std::optional<PlainDecimal>();
    FloatNoData floatNoData(noData);
    const auto take = [&](const char* begin, const char* end) {
        const std::uint64_t cell = counts.cells++;
        bool data = false;
        if (!m_noDataWord.empty() && static_cast<std::size_t>(end - begin) == m_noDataWord.size() &&
            std::memcmp(begin, m_noDataWord.data(), m_noDataWord.size()) == 0) {
            data = false;
        } else if (const std::optional<PlainDecimal> plain = PlainDecimalOf(begin, end)) {
            data = !noDataDecimal || *plain != *noDataDecimal;
            if (data && floatNoData.Near(*plain) && floatNoData.Equals(begin, end)) {
                data = false;
            }
            if (data) {
                ++counts.data;
            } else {
                m_noDataWord.assign(begin, end);
            }
        } else if (const std::optional<double> value = CellValue(begin, end); !value) {
            if (counts.unreadable++ == 0) {
                counts.firstUnreadable.assign(begin, std::min(end, begin + shownWord));
                counts.firstUnreadableCell = cell + 1;
            }
        } else if (noData.value && (*value == *noData.value || (std::isnan(*value) && std::isnan(*noData.value)) ||
                                    floatNoData.Equals(begin, end, *value))) {
            m_noDataWord.assign(begin, end);
        } else if (std::isnan(*value)) {
            ++counts.nan;
        } else if (std::isinf(*value)) {
            ++counts.infinite;
        } else {
            ++counts.data;
            data = true;
        }
        floatNoData.See(begin, end);
        if (cell < masked) {
            bits |= static_cast<std::uint64_t>(data) << (cell % 64);
            if (cell % 64 == 63 || cell + 1 == masked) {
                mask->Keep(cell / 64, bits);
                bits = 0;
            }
        }
    };
    // A word that runs past the block waits for the next; one longer than a block is taken cut short.
    for (;;) {
        const char* begin = m_buffer.data() + m_begin;
        const char* const end = m_buffer.data() + m_end;
        while (begin != end) {
            if (IsBlank(*begin)) {
                ++begin;
                continue;
            }
            const char* wordEnd = std::find_if(begin, end, IsBlank);
            if (wordEnd == end && !m_ended && static_cast<std::size_t>(end - begin) < cellBlock) {
                break;
            }
            take(begin, wordEnd);
            begin = wordEnd;
        }
        m_begin = static_cast<std::size_t>(begin - m_buffer.data());
        if (m_ended) {
            break;
        }
        const std::size_t before = m_end - m_begin;
        if (!Fill(cellBlock, name)) {
            continue;
        }
        if (!blockRead(m_end - m_begin - before)) {
            stopped = true;
            break;
        }
    }
    // The cells that the file lacks hold no data.
    if (!stopped && counts.cells < masked) {
        if (counts.cells % 64 != 0) {
            mask->Keep(counts.cells / 64, bits);
        }
        for (std::uint64_t word = (counts.cells + 63) / 64; word < (masked + 63) / 64; ++word) {
            mask->Keep(word, 0);
        }
    }
    return counts;
}

std::vector<HeaderLine> ReadHeaderLines(std::istream& in, const std::string& name) {
    GridText text(in);
    return text.HeaderLines(name);
}

}  // namespace gridexport
