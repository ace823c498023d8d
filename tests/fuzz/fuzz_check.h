// The check every fuzzing harness uses: it names the failed condition and
// aborts, so that libFuzzer keeps the input that broke it.
#ifndef ZELVORIA_TESTS_FUZZ_FUZZ_CHECK_H
#define ZELVORIA_TESTS_FUZZ_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

// Prints where a check failed and ends the run.
[[noreturn]] inline void FuzzCheckFailed(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

#define CHECK(condition)                                                    \
    do {                                                                    \
        if (!(condition)) FuzzCheckFailed(__FILE__, __LINE__, #condition); \
    } while (0)

#endif
