#pragma once

#include "HostApi.h"

#include <cstddef>
#include <string>
#include <string_view>

// The file, path and text functions that the plug-in takes from its platform. Paths are UTF-16 and are handed to
// the operating system as UTF-8.
namespace Platform {

KESTO_HOST_API std::string NativePath(std::u16string_view path);

// True when anything (a file or a folder) is at `path`.
KESTO_HOST_API bool PathFileExists(const std::u16string& path);

// True when an existing file opens for reading and writing while others may read and write it. A folder, a missing
// file and a file without any write permission bit fail, also for a user who could override permissions.
KESTO_HOST_API bool OpenForReadWriteTest(const std::u16string& path);

// Deletes a file (never a folder); false when nothing was deleted.
KESTO_HOST_API bool DeleteFile(const std::u16string& path);

// True when both paths name one existing file, however the paths are written (links, "..", hard links).
KESTO_HOST_API bool IsSameFile(const std::u16string& a, const std::u16string& b);

// The folder part of a path: everything before its last '/', "/" for a file in the root, "." for a bare name.
KESTO_HOST_API std::u16string FolderOf(const std::u16string& path);

// The folder that holds the file at a native path, as the file system reads the path: "." for a bare name.
KESTO_HOST_API std::string ParentFolder(const std::string& path);

// `length` ASCII letters and digits drawn at random, for a file name that no other run takes.
KESTO_HOST_API std::string RandomTag(std::size_t length);

// Replaces the extension of the path's file name (from its last '.') by `extension` (with its '.'), or appends
// `extension` when the file name has none.
KESTO_HOST_API std::u16string ReplaceExtension(const std::u16string& path, std::u16string_view extension);

// The processors this process may run on, at least 1.
KESTO_HOST_API unsigned AvailableCores();

// Compares two texts by the rules of the system culture, letter case counting; 0 when they are equal.
KESTO_HOST_API int CompareCulture(const std::u16string& a, const std::u16string& b);

}  // namespace Platform
