#pragma once

// No descriptor left to open while it lives, as under a ulimit -n that the process has reached; the limit as it
// was afterwards. For tests that open nothing on other threads meanwhile.

#include <sys/resource.h>
#include <unistd.h>

namespace fakes {

class DescriptorCeiling {
public:
    DescriptorCeiling() {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        const int lowestFree = ::dup(STDERR_FILENO);
        ::close(lowestFree);
        rlimit ceiling = m_saved;
        ceiling.rlim_cur = static_cast<rlim_t>(lowestFree);
        ::setrlimit(RLIMIT_NOFILE, &ceiling);
    }
    DescriptorCeiling(const DescriptorCeiling&) = delete;
    DescriptorCeiling& operator=(const DescriptorCeiling&) = delete;
    ~DescriptorCeiling() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }

private:
    rlimit m_saved{};
};

}  // namespace fakes
