// SPDX-License-Identifier: MIT
// limited nofile|as VALUE ... -- PROGRAM ARGUMENTS: PROGRAM run under those soft and hard limits, set in this
// process before it becomes PROGRAM, as a shell's ulimit sets them.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    int at = 1;
    for (; at + 1 < argc && std::strcmp(argv[at], "--") != 0; at += 2) {
        const int resource = std::strcmp(argv[at], "nofile") == 0 ? RLIMIT_NOFILE
                             : std::strcmp(argv[at], "as") == 0   ? RLIMIT_AS
                                                                  : -1;
        const rlimit limit{std::strtoull(argv[at + 1], nullptr, 10), std::strtoull(argv[at + 1], nullptr, 10)};
        if (resource < 0 || ::setrlimit(resource, &limit) != 0) {
            std::fprintf(stderr, "limited: cannot set %s to %s\n", argv[at], argv[at + 1]);
            return 126;
        }
    }
    if (at + 1 >= argc) {
        std::fputs("usage: limited nofile|as VALUE ... -- PROGRAM ARGUMENTS\n", stderr);
        return 126;
    }
    ::execv(argv[at + 1], argv + at + 1);
    std::fprintf(stderr, "limited: cannot run %s: %s\n", argv[at + 1], std::strerror(errno));
    return 127;
}
