/*
 * Builds the lookup from the module's stage texts to stage names.
 */
#include "StageTexts.h"

#include "AsciiGridDialects.h"

namespace gridexport {

std::map<std::string, std::string> StageOfText(const Session& session) {
    std::map<std::string, std::string> stages{{session.Text(reprojectionStageText), "reproject"}};
    for (const AsciiGridDialect* dialect : asciiGridDialects) {
        // emplace keeps an existing entry, so a repeated text keeps its first stage.
        stages.emplace(session.Text(dialect->stageText), "export");
    }
    return stages;
}

}  // namespace gridexport
