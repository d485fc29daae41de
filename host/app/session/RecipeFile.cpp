/*
 * Loads a recipe from disk and turns it into a TOML table, or raises UsageError with a message in
 * the recipe author's terms. The text is read whole under a size cap, then scanned for its bounds,
 * and then goes to toml++, an order that keeps deep nesting and long dotted keys away from the
 * recursive parser. A parse error comes back as a line number and a description; the line is
 * looked up again in the same text to name the key, and the description is reworded by matching
 * its phrases.
 */
#include "RecipeFile.h"

#include "Descriptor.h"
#include "Options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace gridexport {

namespace {

[[noreturn]] void Unreadable(const std::string& path, const std::string& why) {
    throw UsageError{"the recipe " + path + " cannot be read: " + why};
}

// Reads until read() returns 0 instead of relying on the size that fstat reports. An interrupted
// read is tried again; other failures end in UsageError.
std::string ReadWhole(const std::string& path) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        Unreadable(path, errno == ENOENT ? std::string("no such file") : std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) {
        Unreadable(path, std::strerror(errno));
    }
    // On POSIX a folder opens read-only without an error and fails only at read(), so it is caught
    // here, where the message can say what to name instead.
    if (S_ISDIR(status.st_mode)) {
        throw UsageError{"the recipe " + path + " is a folder, not a recipe file: name the .toml file itself"};
    }
    std::string text;
    std::array<char, 65536> block{};
    for (;;) {
        const ssize_t got = ::read(file.Get(), block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            Unreadable(path, std::strerror(errno));
        }
        if (got == 0) {
            return text;
        }
        text.append(block.data(), static_cast<std::size_t>(got));
        // Checked after each block, so memory stays within the limit plus one block however long
        // the input runs. The shift by 20 turns bytes into MiB for the message.
        if (text.size() > largestRecipe) {
            throw UsageError{"the recipe " + path + " is larger than " + std::to_string(largestRecipe >> 20) +
                             " MiB: no recipe is, is it the right file?"};
        }
    }
}

// Lines count from 1 and come back without their newline. The result is a view into `text`, which
// must outlive it; a line past the end gives an empty view.
std::string_view LineOf(std::string_view text, std::size_t line) {
    std::size_t start = 0;
    for (std::size_t at = 1; at < line; ++at) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            return {};
        }
        start = end + 1;
    }
    const std::size_t end = text.find('\n', start);
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// Strips the '\r' too, which a file with CRLF line ends leaves on each line because LineOf splits
// at '\n' alone.
std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The key that a line sets, or the table that it opens; as the line begins when it has neither.
std::string KeyOf(std::string_view line) {
    line = Trimmed(line.substr(0, line.find('\0')));
    if (!line.empty() && line.front() == '[') {
        // For "[[source]]" `first` is 2 and `last` is 8, which gives "source". A header without
        // its closing bracket runs to the end of the line, and a line of brackets alone gives "[".
        const std::size_t first = line.find_first_not_of("[ \t");
        const std::size_t last = line.find_first_of("] \t", first == std::string_view::npos ? line.size() : first);
        return first == std::string_view::npos ? std::string("[") : std::string(line.substr(first, last - first));
    }
    const std::size_t equals = line.find('=');
    std::string_view key = Trimmed(line.substr(0, equals));
    // Without '=' the whole line stands in `key`, so it is cut to its first word.
    if (equals == std::string_view::npos) {
        key = key.substr(0, key.find_first_of(" \t"));
    }
    constexpr std::size_t longestShown = 40;
    if (key.empty()) {
        return "(no key)";
    }
    return key.size() > longestShown ? std::string(key.substr(0, longestShown)) + "..." : std::string(key);
}

// What a fault of the TOML reader means, in the words of a recipe's author.
std::string Meaning(std::string_view line, std::string_view fault) {
    // The tests below run in order and the first phrase found decides. They depend on the wording
    // of toml++'s descriptions: a phrase that no longer matches falls through to the reader's own
    // text at the end.
    const auto says = [&](std::string_view words) { return fault.find(words) != std::string_view::npos; };
    const bool backslash = line.find('\\') != std::string_view::npos;
    const std::string quoteHint =
        "; write a path with backslashes in single quotes, as 'C:\\data\\dem.tif', where a backslash is itself";
    if (says("escape sequence")) {
        return "a backslash in double quotes starts an escape, and " + std::string(fault.substr(fault.find('\''))) +
               " is none" + quoteHint;
    }
    if (says("unicode scalar")) {
        return "\\u needs four hex digits and \\U eight" + (backslash ? quoteHint : std::string());
    }
    if (says("unescaped control characters")) {
        return "a string holds a control character, or runs on past its line: close it on the line it opens";
    }
    if (says("encountered end-of-file")) {
        return "the file ends inside the value: close its quote, ] or }";
    }
    if (says("could not determine value type")) {
        return "the value is no string, number, true or false: write text in quotes" +
               (backslash ? quoteHint : std::string());
    }
    if (says("expected value")) {
        return "no value after '='";
    }
    if (says("cannot redefine") || says("already defined")) {
        return "given twice: give each key once, and each source its own [[source]]";
    }
    if (says("expected a comment or whitespace")) {
        return "more after the value: one key = value a line, a comment after '#'";
    }
    if (says("expected keys, tables")) {
        return "no key = value and no table: write key = value, or [[source]]";
    }
    if (fault.rfind("Error while parsing table header", 0) == 0 || says("expected ']'")) {
        return "the table's header is not closed: write each source's as [[source]]";
    }
    if (says("not representable")) {
        return "the number is too large";
    }
    if (says("leading zero")) {
        return "a number starts with 0: write it without the leading zeroes";
    }
    // The reader's own text, without its frame.
    const std::size_t colon = fault.rfind("Error while parsing", 0) == 0 ? fault.find(": ") : std::string_view::npos;
    // Skips the colon and the space after it; a description without that opening is passed on
    // whole.
    return std::string(colon == std::string_view::npos ? fault : fault.substr(colon + 2));
}

// Refuses a NUL byte, a key of more parts than mostKeyParts and a nesting deeper than deepestNesting, before the
// TOML reader recurses into them.
void CheckBounds(const std::string& path, const std::string& text) {
    std::size_t line = 1;
    const auto refuse = [&](const std::string& why) {
        throw UsageError{path + ":" + std::to_string(line) + ": " + KeyOf(LineOf(text, line)) + ": " + why};
    };
    // The open arrays and inline tables, and whether a key comes next.
    std::vector<char> open;
    // True where a key or a table header may stand, so that dots count as key separators there and
    // not in a value such as 1.5.
    bool atKey = true;
    bool header = false;
    int parts = 1;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\0') {
            refuse("a NUL byte: a recipe is text");
        }
        if (c == '\n') {
            ++line;
            // A line end starts a new key only outside brackets; an array that spans lines keeps
            // its state.
            if (open.empty()) {
                atKey = true;
                header = false;
                parts = 1;
            }
            continue;
        }
        if (c == '#') {
            const std::size_t end = text.find('\n', at);
            // Stops one short of the newline, so that the loop's own step lands on it and the line
            // is counted.
            at = (end == std::string::npos ? text.size() : end) - 1;
            continue;
        }
        if (c == '"' || c == '\'') {
            // Three quotes in a row open a multi-line string. An empty "" followed by something
            // else is a one-quote string that closes at once.
            const std::string quote =
                text.compare(at, 3, std::string(3, c)) == 0 ? std::string(3, c) : std::string(1, c);
            std::size_t end = at + quote.size();
            for (; end < text.size() && text.compare(end, quote.size(), quote) != 0; ++end) {
                if (text[end] == '\0') {
                    refuse("a NUL byte: a recipe is text");
                }
                if (text[end] == '\n') {
                    // A one-quote string cannot span lines, so the scan stops here and leaves the
                    // unclosed string for the TOML reader to report.
                    if (quote.size() == 1) {
                        break;
                    }
                    ++line;
                }
                // Steps over the character after a backslash, so \" does not end the string.
                // Single-quoted strings have no escapes. A newline passed this way still has to be
                // counted.
                if (c == '"' && text[end] == '\\' && ++end < text.size() && text[end] == '\n') {
                    ++line;
                }
            }
            // `end` can lie past the text when the string is unclosed, hence the bound.
            at = std::min(end + quote.size(), text.size()) - 1;
            if (end < text.size() && text[end] == '\n') {
                // Hands the newline that cut the string short back to the main loop, which counts
                // it and resets the key state.
                at = end - 1;
            }
            continue;
        }
        if (atKey && c == '.' && ++parts > mostKeyParts) {
            refuse("a key of more than " + std::to_string(mostKeyParts) + " dotted parts: a recipe's keys have one");
        }
        if (c == '=' && atKey) {
            atKey = false;
            parts = 1;
        } else if (c == '[' && atKey && open.empty() && !header) {
            // The second '[' of "[[source]]" then meets `header` and is skipped, so a table header
            // adds nothing to the nesting.
            header = true;
        } else if (c == '[' || c == '{') {
            if (header) {
                continue;
            }
            open.push_back(c);
            // An inline table starts with a key, an array with a value.
            atKey = c == '{';
            parts = 1;
            if (open.size() > static_cast<std::size_t>(deepestNesting)) {
                refuse("arrays or tables nested more than " + std::to_string(deepestNesting) +
                       " deep: a recipe nests none");
            }
        } else if ((c == ']' || c == '}') && !open.empty()) {
            open.pop_back();
        } else if (c == ',' && !open.empty() && open.back() == '{') {
            atKey = true;
            parts = 1;
        }
    }
}

}  // namespace

std::string RecipeFault(const std::string& text, std::size_t line, const std::string& description) {
    const std::string_view shown = LineOf(text, line);
    return KeyOf(shown) + ": " + Meaning(shown, description);
}

toml::table ParseRecipeFile(const std::string& path) {
    const std::string text = ReadWhole(path);
    CheckBounds(path, text);
    try {
        // The path is passed along as the source name that toml++ attaches to what it parses.
        return toml::parse(std::string_view(text), std::string_view(path));
    } catch (const toml::parse_error& error) {
        const std::size_t line = error.source().begin.line;
        throw UsageError{path + ":" + std::to_string(line) + ": " +
                         RecipeFault(text, line, std::string(error.description()))};
    }
}

}  // namespace gridexport
