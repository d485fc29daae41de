#pragma once

#include "HeldFiles.h"

#include <optional>
#include <string>

namespace gridexport {

// Makes `work` a new work folder of the run's in `folder` (see WorkFolderName), held. Raises std::runtime_error
// naming the folder and the system's reason when none can be made.
void MakeWorkFolder(const std::string& folder, std::optional<kesto::engine::HeldFolder>& work);

}  // namespace gridexport
