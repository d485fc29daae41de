#include "NameCheck.h"

#include <cstdint>
#include <cstdio>

namespace gridexport {

namespace {

// The length of the valid UTF-8 sequence at `at`, or 0 (overlong forms, surrogates and values past U+10FFFF are
// not valid).
std::size_t SequenceLength(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    std::uint32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0FU;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07U;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0U) != 0x80U) {
            return 0;
        }
        value = (value << 6U) | (byte(at + i) & 0x3FU);
    }
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    return overlong || surrogate || value > 0x10FFFF ? 0 : length;
}

}  // namespace

std::optional<std::string> NotUtf8(const std::string& name) {
    std::string shown;
    bool valid = true;
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = SequenceLength(name, at);
        if (length == 0) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X",
                          static_cast<unsigned>(static_cast<unsigned char>(name[at])));
            shown += escaped;
            valid = false;
            ++at;
        } else {
            shown.append(name, at, length);
            at += length;
        }
    }
    return valid ? std::nullopt : std::optional<std::string>(shown);
}

std::string Shown(const std::string& text) {
    const std::string valid = NotUtf8(text).value_or(text);
    std::string shown;
    shown.reserve(valid.size());
    for (std::size_t at = 0; at < valid.size(); ++at) {
        const auto byte = static_cast<unsigned char>(valid[at]);
        const bool c1 = byte == 0xC2 && at + 1 < valid.size() && static_cast<unsigned char>(valid[at + 1]) <= 0x9F;
        char escaped[7];
        if (byte < 0x20 || byte == 0x7F) {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
            shown += escaped;
        } else if (c1) {
            // The C1 controls, U+0080 to U+009F, which terminals take as the beginning of a control sequence.
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(valid[++at] & 0xFF));
            shown += escaped;
        } else {
            shown += valid[at];
        }
    }
    return shown;
}

}  // namespace gridexport
