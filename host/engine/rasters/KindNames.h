#pragma once

#include "VLSystem.h"

#include <string>

namespace kesto::engine {

// The name of a pixel kind for messages, with what one cell holds.
std::string KindName(VLSystem::ObjectsEnum kind);

}  // namespace kesto::engine
