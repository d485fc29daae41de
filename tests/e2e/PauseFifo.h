#pragma once

// A FIFO at which a run holds at one step of its put-in-place (GRIDEXPORT_PAUSE_AT), so that a test can signal it
// in that very window: the test knows the run is there once it can open the FIFO for writing, and lets it go on by
// closing it.

#include "ChildProcess.h"

#include <string>
#include <vector>

namespace e2e {

class PauseFifo {
public:
    // Makes the FIFO at `path`; raises std::runtime_error when it cannot.
    explicit PauseFifo(std::string path);
    PauseFifo(const PauseFifo&) = delete;
    PauseFifo& operator=(const PauseFifo&) = delete;
    // Lets the run go on, and removes the FIFO.
    ~PauseFifo();

    // The environment that holds a run at `step`.
    std::vector<std::string> Environment(const std::string& step) const;
    // Until `child` holds at the step: opening for writing fails (ENXIO) while no reader has the FIFO open. A
    // fatal test failure when the child ends first or never gets there.
    void WaitReached(ChildProcess& child);
    void Release();

private:
    std::string m_path;
    int m_writer = -1;
};

}  // namespace e2e
