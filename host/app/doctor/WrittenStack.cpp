#include "WrittenStack.h"

#include "GridJudgement.h"
#include "NameCheck.h"

#include <filesystem>
#include <string>

namespace gridexport {

namespace fs = std::filesystem;

bool JudgeWrittenStack(const std::vector<const HiddenOutputs*>& written, unsigned threads, Reporter& reporter,
                       const CancelRequest& cancel) {
    if (written.empty()) {
        return true;
    }
    std::vector<GridPlace> grids;
    for (const HiddenOutputs* outputs : written) {
        grids.push_back({outputs->HiddenGrid(), outputs->ProjectionWritten() ? outputs->HiddenProjection() : "",
                         Shown(fs::path(outputs->Grid()).filename().string()),
                         Shown(fs::path(outputs->Projection()).filename().string()), Shown(outputs->Grid())});
    }
    const std::string folder = fs::path(written.front()->Grid()).parent_path().string();
    const Judgement judgement = JudgeGrids(grids, {}, Shown(folder.empty() ? "." : folder), {threads, {}, &cancel});
    if (judgement.cancelled) {
        return false;
    }
    TellJudgement(judgement, grids, reporter, false);
    reporter.GridChecked(judgement.sound, judgement.text);
    reporter.Note(judgement.text);
    return judgement.sound;
}

}  // namespace gridexport
