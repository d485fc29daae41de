/*
 * Holds the run at a named step by blocking on a FIFO, retrying calls that a signal interrupts; if
 * the FIFO cannot be opened, the run simply goes on.
 */
#include "PausePoint.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace gridexport {

void PausePoint(const char* step) {
    const char* at = std::getenv("GRIDEXPORT_PAUSE_AT");
    const char* fifo = std::getenv("GRIDEXPORT_PAUSE_FIFO");
    if (at == nullptr || fifo == nullptr || std::strcmp(at, step) != 0) {
        return;
    }
    int fd = -1;
    do {
        fd = ::open(fifo, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return;
    }
    char byte = 0;
    while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(fd);
}

}  // namespace gridexport
