#pragma once

namespace gridexport {

// A point of a run where a test can hold it, to signal it at that very step: when the environment names the step in
// GRIDEXPORT_PAUSE_AT and a FIFO in GRIDEXPORT_PAUSE_FIFO, the run opens the FIFO for reading there (which returns
// once the test opens it for writing: the test then knows the run is at the step) and goes on when the test writes a
// byte or closes it. Nothing otherwise.
void PausePoint(const char* step);

}  // namespace gridexport
