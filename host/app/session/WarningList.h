#pragma once

#include <span>
#include <string>

namespace gridexport {

// A kind of warning that the program gives: its stable id (the progress line's "warning ID TEXT") and what it
// means, as --help and the man page list it.
struct WarningKind {
    const char* id;
    const char* meaning;
    // A stack's source that was not written: the stack's table names it too, so that a person who sees the table
    // needs not read it twice.
    bool inStackTable = false;
};

// Every kind, in the order the help lists them.
std::span<const WarningKind> WarningKinds();

// Whether the table of a stack names what a warning of `id` says.
bool InStackTable(const std::string& id);

// The lines of --help that list the kinds.
std::string WarningHelp();

}  // namespace gridexport
