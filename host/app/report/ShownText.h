#pragma once

#include <string>
#include <string_view>

namespace gridexport {

// Whether a text shown may keep its line ends: a table of our own does, a name or a message read from a file
// does not.
enum class LineEnds { escaped, kept };

// A text that may come from a file or a name (a path, GDAL's message, a band's description, a system's name) as
// a terminal or a reader of lines may be shown it: every control character (C0, DEL, the C1 controls written in
// UTF-8) and every byte that is no part of valid UTF-8 written as \xHH, so that no escape sequence reaches the
// terminal and no line breaks; tabs, backslashes and every other character of UTF-8 stand as they are.
std::string Escaped(std::string_view text, LineEnds ends = LineEnds::escaped);

// The length of the UTF-8 sequence at `at` (1 to 4), 0 when the bytes there are no valid sequence.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// True when the valid UTF-8 sequence of `length` bytes at `at` is a C1 control (U+0080 to U+009F).
bool IsC1Control(std::string_view text, std::size_t at, std::size_t length);

}  // namespace gridexport
