#pragma once

#include <string>

namespace gridexport {

// Whether two .prj files state the same coordinate system as far as their texts tell, without a projection
// library: the same well-known text but for blanks, line ends, the case of names and keywords, and numbers
// that differ only in their last digits (0.0174532925199433 and 0.017453292519943295, as two writers round the
// degree). Texts that differ otherwise may still describe one system in other words; they count as different.
bool SameSystemText(const std::string& first, const std::string& second);

}  // namespace gridexport
