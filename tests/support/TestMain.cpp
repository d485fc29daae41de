// SPDX-License-Identifier: MIT
// The tests' main. KESTO_TEST_LOCALE names a process locale to run under (a ',' locale proves that no output
// leans on the process locale); the run fails when that locale is missing rather than pass without it.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const char* wanted = std::getenv("KESTO_TEST_LOCALE");  // NOLINT(concurrency-mt-unsafe): before any thread
    if (wanted != nullptr && *wanted != '\0') {
        if (std::setlocale(LC_ALL, wanted) == nullptr) {
            std::fprintf(stderr, "the locale %s is not installed\n", wanted);
            return 1;
        }
    } else {
        std::setlocale(LC_ALL, "");
    }
    return RUN_ALL_TESTS();
}
