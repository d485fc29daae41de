#pragma once

// The gridexport program as the tests run it: the build's program, under the tests' locale.

#include "ChildProcess.h"

#include <memory>
#include <string>
#include <vector>

namespace e2e {

struct ProgramRun {
    Ending ending;
    std::string output;
    std::string errors;
};

// gridexport started with `arguments`. Under a test locale (KESTO_TEST_LOCALE) the program's environment names
// that locale too, so that its system culture is the ',' one unless --culture says otherwise.
std::unique_ptr<ChildProcess> StartGridExport(const std::vector<std::string>& arguments, Input input = Input::none,
                                              const std::vector<std::string>& environment = {});

// A limit of the child's resources, as ulimit sets it: "nofile" (descriptors) or "as" (bytes of address space).
struct ResourceLimit {
    std::string resource;
    unsigned long long value = 0;
};

// gridexport started under `limits`, set in the child before the program starts.
std::unique_ptr<ChildProcess> StartLimitedGridExport(const std::vector<ResourceLimit>& limits,
                                                     const std::vector<std::string>& arguments);

// gridexport run to its end; raises std::runtime_error when it has not ended within a minute. With Input::pipe
// its standard input stays open, as a driving program keeps it in the progress mode.
ProgramRun RunGridExport(const std::vector<std::string>& arguments, Input input = Input::none,
                         const std::vector<std::string>& environment = {});

}  // namespace e2e
