#pragma once

#include <cmath>
#include <vector>

namespace framequill::testing {

// The times of `count` pictures at one rate, the first at `start`.
inline std::vector<double> Pictures(int count, double rate, double start = 0) {
    std::vector<double> seconds;
    for (int i = 0; i < count; ++i)
        seconds.push_back(start + i / rate);
    return seconds;
}

// The same times kept in whole milliseconds, as Matroska keeps them.
inline std::vector<double> Milliseconds(std::vector<double> seconds) {
    for (auto& s : seconds)
        s = std::round(s * 1000) / 1000;
    return seconds;
}

} // namespace framequill::testing
