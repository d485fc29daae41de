#pragma once

#include "SystemString.h"

#include <string>

namespace KESTO::Solvers {

// A host text as a wide path: empty for a null or empty text, otherwise its code units up to the first NUL.
std::u16string SystemStringToWstring(const SystemString& text);

}  // namespace KESTO::Solvers

namespace StringConverter {

// The same conversion, under the name the destination paths use.
std::u16string SystemStringToCStringW(const SystemString& text);

}  // namespace StringConverter
