#pragma once

#include <vector>

namespace framequill::testing {

// The times of `count` pictures at one rate, the first at `start`.
inline std::vector<double> Pictures(int count, double rate, double start = 0) {
    std::vector<double> seconds;
    for (int i = 0; i < count; ++i)
        seconds.push_back(start + i / rate);
    return seconds;
}

} // namespace framequill::testing
