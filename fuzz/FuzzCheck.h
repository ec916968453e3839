#pragma once

#include <cstdio>
#include <cstdlib>

// Stops the fuzzer on a broken property, saying which: the input that broke it is kept.
inline void Check(bool condition, const char* what) {
    if (!condition) {
        std::printf("broken: %s\n", what);
        std::abort();
    }
}
