#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace framequill {

// A stretch of a file's sound as the speech aligner hears it: 16 kHz, mono, from `from` to `to` seconds
// on the player's clock (the file's start); a part with no sound is silence. Throws Error with the
// message for the user when the sound cannot be read.
std::vector<std::int16_t> SpeechWindow(const std::string& path, int stream, double from, double to);

} // namespace framequill
