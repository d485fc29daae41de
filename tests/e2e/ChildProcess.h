#pragma once

// A program run as a child process, its standard output and error caught in files, never left running.

#include "TempDir.h"

#include <sys/types.h>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

// How a child ended.
struct Ending {
    // The exit status; -1 when a signal ended the child.
    int code = -1;
    // The signal that ended the child; 0 when it exited.
    int signal = 0;

    bool operator==(const Ending&) const = default;
};

inline Ending Exited(int code) { return {code, 0}; }

inline std::ostream& operator<<(std::ostream& out, const Ending& ending) {
    return ending.signal != 0 ? out << "ended by signal " << ending.signal : out << "exit status " << ending.code;
}

// What the child reads on its standard input.
enum class Input { none, pipe };

class ChildProcess {
public:
    // Starts `program` with `arguments` and the environment of this process plus `environment` ("NAME=value");
    // its standard input is /dev/null, or with Input::pipe a pipe that this object writes. Raises
    // std::runtime_error when the program cannot be started.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment = {}, Input input = Input::none);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child still running is killed and reaped.
    ~ChildProcess();

    void Signal(int signal) const;
    pid_t Pid() const { return m_pid; }
    // The child's standard input, with Input::pipe: writes `text`; closing gives the child the end of file.
    void WriteInput(const std::string& text);
    void CloseInput();
    // Waits until the child has written a line of standard output that begins with `start`, and gives it; gives
    // nothing when the child ends without one or `timeout` passes.
    std::optional<std::string> WaitForLine(const std::string& start, std::chrono::milliseconds timeout);
    // True while the child has not ended.
    bool Running();
    // Waits until the child ends; after `timeout`, kills it and gives nothing.
    std::optional<Ending> Wait(std::chrono::milliseconds timeout);

    std::string Output() const;
    std::string Errors() const;

private:
    void Kill();
    void Reap(int status);

    fakes::TempDir m_streams;
    pid_t m_pid = -1;
    int m_input = -1;
    std::optional<Ending> m_ending;
};

}  // namespace e2e
