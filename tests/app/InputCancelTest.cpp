// SPDX-License-Identifier: MIT
// The standard input of the progress mode: the end of a pipe, a socket or a terminal is a driving program's word
// to stop; /dev/null and a regular file end at once and never cancel.
#include "CancelRequest.h"
#include "InputCancel.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Both ends of whatever a case opens, closed on every way out.
struct Descriptors {
    std::vector<int> open;
    Descriptors() = default;
    Descriptors(const Descriptors&) = delete;
    Descriptors& operator=(const Descriptors&) = delete;
    ~Descriptors() {
        for (const int descriptor : open) {
            ::close(descriptor);
        }
    }
    int Keep(int descriptor) {
        open.push_back(descriptor);
        return descriptor;
    }
};

struct InputKind {
    const char* name;
    // Opens the input and gives the descriptor that the program would read.
    std::function<int(Descriptors&, const fakes::TempDir&)> open;
    bool cancels;
};

const std::vector<InputKind>& Kinds() {
    static const std::vector<InputKind> kinds{
        {"pipe",
         [](Descriptors& d, const fakes::TempDir&) {
             int ends[2];
             EXPECT_EQ(::pipe(ends), 0);
             d.Keep(ends[1]);
             return d.Keep(ends[0]);
         },
         true},
        {"socket",
         [](Descriptors& d, const fakes::TempDir&) {
             int ends[2];
             EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
             d.Keep(ends[1]);
             return d.Keep(ends[0]);
         },
         true},
        {"terminal",
         [](Descriptors& d, const fakes::TempDir&) {
             const int master = d.Keep(::posix_openpt(O_RDWR | O_NOCTTY));
             EXPECT_GE(master, 0);
             EXPECT_EQ(::grantpt(master), 0);
             EXPECT_EQ(::unlockpt(master), 0);
             return d.Keep(::open(::ptsname(master), O_RDONLY | O_NOCTTY));
         },
         true},
        {"/dev/null", [](Descriptors& d, const fakes::TempDir&) { return d.Keep(::open("/dev/null", O_RDONLY)); },
         false},
        {"a regular file",
         [](Descriptors& d, const fakes::TempDir& dir) {
             const std::string path = dir / "input.txt";
             fakes::WriteFile(path, "a line\n");
             return d.Keep(::open(path.c_str(), O_RDONLY));
         },
         false},
        {"an empty regular file",
         [](Descriptors& d, const fakes::TempDir& dir) {
             const std::string path = dir / "empty.txt";
             fakes::WriteFile(path, "");
             return d.Keep(::open(path.c_str(), O_RDONLY));
         },
         false},
        {"a descriptor that is not open", [](Descriptors&, const fakes::TempDir&) { return 1000; }, false},
    };
    return kinds;
}

TEST(InputCancelTest, OnlyTheEndOfAPipeASocketOrATerminalCancels) {
    for (const InputKind& kind : Kinds()) {
        const fakes::TempDir dir;
        Descriptors descriptors;
        const int input = kind.open(descriptors, dir);
        ASSERT_GE(input, 0) << kind.name;
        EXPECT_EQ(gridexport::EndOfInputCancels(input), kind.cancels) << kind.name;
    }
}

// No thread reads an input whose end says nothing, so nothing can cancel, however fast its end comes.
TEST(InputCancelTest, DevNullAndRegularFilesAreNotWatched) {
    for (const InputKind& kind : Kinds()) {
        if (kind.cancels) {
            continue;
        }
        const fakes::TempDir dir;
        Descriptors descriptors;
        gridexport::CancelRequest cancel;
        {
            const gridexport::InputCancel watch(kind.open(descriptors, dir), cancel);
            EXPECT_FALSE(watch.Watching()) << kind.name;
        }
        EXPECT_FALSE(cancel.Requested()) << kind.name;
    }
}

// The writer closes its end: the request comes, and the waiting thread wakes through the request's descriptor.
TEST(InputCancelTest, TheEndOfAPipeRequestsTheCancel) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    gridexport::CancelRequest cancel;
    const gridexport::InputCancel watch(ends[0], cancel);
    EXPECT_TRUE(watch.Watching());
    ::close(ends[1]);
    pollfd woken{cancel.Waker().Descriptor(), POLLIN, 0};
    // Only a guard against a hang: the request wakes the poll.
    ASSERT_EQ(::poll(&woken, 1, 60000), 1);
    EXPECT_TRUE(cancel.Requested());
    ::close(ends[0]);
}

}  // namespace
