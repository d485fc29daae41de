// SPDX-License-Identifier: MIT
// What the program takes from and gives to its process: the CPUs it may use, and an exit status that matches the
// outcome it told, also when a signal comes during the teardown after it.
#include "CancelRequest.h"
#include "Platform.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace {

// In a child of its own, so that the test's process keeps its affinity and its signal handlers.
int InChild(void (*body)()) {
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(99);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(ProcessTest, TheCoresAreTheCpusTheProcessMayUse) {
    const int status = InChild([] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(0, &one);
        if (::sched_setaffinity(0, sizeof one, &one) != 0) {
            ::_exit(98);
        }
        ::_exit(Platform::AvailableCores() == 1 ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GE(Platform::AvailableCores(), 1U);
}

// Once the outcome is told, SIGTERM and SIGINT end the process with the status told, even after the signal
// scope has ended (the teardown).
TEST(ProcessTest, ASignalAfterTheEndKeepsTheStatusThatWasTold) {
    for (const int signal : {SIGTERM, SIGINT}) {
        static int chosen = 0;
        chosen = signal;
        const int status = InChild([] {
            gridexport::CancelRequest cancel;
            {
                gridexport::CancelSignals signals(cancel);
                signals.Ended(0);
            }
            ::raise(chosen);
            ::_exit(97);
        });
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST(ProcessTest, ASignalBeforeTheEndRequestsTheCancellation) {
    const int status = InChild([] {
        gridexport::CancelRequest cancel;
        const gridexport::CancelSignals signals(cancel);
        ::raise(SIGTERM);
        ::_exit(cancel.Requested() ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
