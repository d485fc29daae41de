#pragma once

#include "HostApi.h"

#include <string>
#include <string_view>

// The failures that tell of the process, not of a file: no descriptor left (EMFILE, ENFILE) or no memory (ENOMEM).
// A file that cannot be opened for one of them may well be there, so its absence is never concluded from them.
KESTO_HOST_API bool IsResourceShortage(int osError);

// `what` followed by the shortage in plain words, as "...: too many open files (the process has no file
// descriptor left)".
KESTO_HOST_API std::string ShortageText(std::string_view what, int osError);

// Raises BaseException with ShortageText.
[[noreturn]] KESTO_HOST_API void RaiseResourceShortage(std::string_view what, int osError);
