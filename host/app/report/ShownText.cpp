/*
 * Makes text of unknown content fit to show by walking it one UTF-8 sequence at a time. Escaped
 * asks Utf8SequenceLength how many bytes belong together, writes control characters and invalid
 * bytes as hex, and copies the rest unchanged.
 */
#include "ShownText.h"

#include <array>
#include <cstdint>

namespace gridexport {

namespace {

// The cast matters where char is signed: 0xC2 would otherwise widen to a huge unsigned value and
// match none of the tests below.
unsigned Byte(std::string_view text, std::size_t at) { return static_cast<unsigned char>(text[at]); }

void AppendHex(std::string& out, unsigned byte) {
    constexpr std::array<char, 16> digits{'0', '1', '2', '3', '4', '5', '6', '7',
                                          '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    out += "\\x";
    out += digits[(byte >> 4U) & 0xFU];
    out += digits[byte & 0xFU];
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
    const unsigned lead = Byte(text, at);
    std::size_t length = 0;
    std::uint32_t value = 0;
    if (lead < 0x80U) {
        return 1;
    }
    if ((lead & 0xE0U) == 0xC0U) {
        length = 2;
        value = lead & 0x1FU;
    } else if ((lead & 0xF0U) == 0xE0U) {
        length = 3;
        value = lead & 0x0FU;
    } else if ((lead & 0xF8U) == 0xF0U) {
        length = 4;
        value = lead & 0x07U;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((Byte(text, at + i) & 0xC0U) != 0x80U) {
            return 0;
        }
        value = (value << 6U) | (Byte(text, at + i) & 0x3FU);
    }
    // A form longer than needed is refused: C0 8A would decode to 0x0A, a line end, but its length
    // is 2 and its value below 0x80.
    const bool overlong =
        (length == 2 && value < 0x80) || (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    return overlong || surrogate || value > 0x10FFFF ? 0 : length;
}

// These controls are the bytes C2 80 to C2 9F; C2 A0 is already U+00A0.
bool IsC1Control(std::string_view text, std::size_t at, std::size_t length) {
    return length == 2 && Byte(text, at) == 0xC2U && Byte(text, at + 1) < 0xA0U;
}

std::string Escaped(std::string_view text, LineEnds ends) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, at);
        const unsigned byte = Byte(text, at);
        const bool kept = byte == '\t' || (byte == '\n' && ends == LineEnds::kept);
        // An invalid byte is escaped alone and the scan resumes at the next one, so E2 41 becomes
        // \xe2 followed by A.
        if (length == 0 || (length == 1 && (byte < 0x20U || byte == 0x7FU) && !kept)) {
            AppendHex(shown, byte);
            ++at;
        } else if (IsC1Control(text, at, length)) {
            AppendHex(shown, byte);
            AppendHex(shown, Byte(text, at + 1));
            at += length;
        } else {
            shown.append(text, at, length);
            at += length;
        }
    }
    return shown;
}

}  // namespace gridexport
