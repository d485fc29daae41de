#pragma once

#include "Session.h"

#include <map>
#include <string>

namespace gridexport {

// The stage that each of the module's stage texts begins, by the texts as the module's string table gives them:
// the reprojection's text begins "reproject", every dialect's export text "export". A driver shows them as its
// task description.
std::map<std::string, std::string> StageOfText(const Session& session);

}  // namespace gridexport
