/*
 * Lowers the case of a UTF-8 name one character at a time. FoldedCase decodes a sequence into a
 * code point with the help of SequenceLength, lowers it, and encodes it again with Append. A byte
 * that does not begin a whole sequence is copied alone, and decoding resumes at the byte after it.
 */
#include "FoldedCase.h"

#include <locale.h>
#include <clocale>
#include <cwctype>

namespace gridexport {

namespace {

// The letters' cases of Unicode, whatever the process's locale; null where no UTF-8 locale is installed, and then
// only ASCII is folded.
locale_t UnicodeLocale() {
    // Made once, on the first call, and kept for the life of the process; the initialisation of a
    // local static is thread-safe.
    static const locale_t locale = [] {
        locale_t made = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        return made != nullptr ? made : ::newlocale(LC_CTYPE_MASK, "en_US.UTF-8", nullptr);
    }();
    return locale;
}

// The length of the UTF-8 sequence that `lead` begins, and the bits it carries; 0 for no lead byte.
int SequenceLength(unsigned char lead, char32_t& bits) {
    if (lead < 0x80) {
        bits = lead;
        return 1;
    }
    if ((lead & 0xE0U) == 0xC0U) {
        bits = lead & 0x1FU;
        return 2;
    }
    if ((lead & 0xF0U) == 0xE0U) {
        bits = lead & 0x0FU;
        return 3;
    }
    if ((lead & 0xF8U) == 0xF0U) {
        bits = lead & 0x07U;
        return 4;
    }
    // A continuation byte (10xxxxxx) or one from 0xF8 up: no character starts here.
    return 0;
}

// Encodes c in as many bytes as its value needs, since lowering can change a character's length.
void Append(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0U | (c >> 6U));
        text += static_cast<char>(0x80U | (c & 0x3FU));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0U | (c >> 12U));
        text += static_cast<char>(0x80U | ((c >> 6U) & 0x3FU));
        text += static_cast<char>(0x80U | (c & 0x3FU));
    } else {
        text += static_cast<char>(0xF0U | (c >> 18U));
        text += static_cast<char>(0x80U | ((c >> 12U) & 0x3FU));
        text += static_cast<char>(0x80U | ((c >> 6U) & 0x3FU));
        text += static_cast<char>(0x80U | (c & 0x3FU));
    }
}

}  // namespace

std::string FoldedCase(const std::string& name) {
    const locale_t locale = UnicodeLocale();
    std::string folded;
    folded.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        char32_t c = 0;
        const int length = SequenceLength(static_cast<unsigned char>(name[at]), c);
        // The length is tested first so that the loop below never reads past the end of a name cut
        // off mid-character.
        bool whole = length > 0 && at + static_cast<std::size_t>(length) <= name.size();
        for (int i = 1; whole && i < length; ++i) {
            const auto next = static_cast<unsigned char>(name[at + static_cast<std::size_t>(i)]);
            whole = (next & 0xC0U) == 0x80U;
            c = (c << 6U) | (next & 0x3FU);
        }
        if (!whole) {
            folded += name[at++];
            continue;
        }
        if (c < 0x80) {
            c = (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
        } else if (locale != nullptr) {
            // Ö is C3 96: 3 shifted up by 6 bits with 0x16 gives D6, lowered to F6, which Append
            // writes as C3 B6.
            c = static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), locale));
        }
        Append(folded, c);
        // Advances by the length read, not by the length written.
        at += static_cast<std::size_t>(length);
    }
    return folded;
}

}  // namespace gridexport
