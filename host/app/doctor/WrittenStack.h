#pragma once

#include "CancelRequest.h"
#include "HiddenOutputs.h"
#include "Reporter.h"

#include <vector>

namespace gridexport {

// A stack's own check at its end: the judgement of --check-stack on the grids that the stack wrote (read under
// their hidden names, told by their final ones), in the same words, told to `reporter`. True when the folder is a
// stack that modelling tools read; false also when it was cancelled.
bool JudgeWrittenStack(const std::vector<const HiddenOutputs*>& written, unsigned threads, Reporter& reporter,
                       const CancelRequest& cancel);

}  // namespace gridexport
