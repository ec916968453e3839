#pragma once

#include <cstdint>
#include <string_view>

namespace framequill {

// A 64-bit hash of bytes (FNV-1a): to tell whether a file changed, to check a record, to name a store.
// Not for anything an attacker chooses.
constexpr std::uint64_t ContentHash(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace framequill
