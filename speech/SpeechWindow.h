#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

namespace framequill {

// A stretch of a file's sound as the speech aligner hears it: 16 kHz, mono, from `from` to `to` seconds
// on the player's clock (the file's start); a part with no sound is silence. Reading gives up at once when
// the stop is requested. Throws Error with the message for the user when the sound cannot be read.
std::vector<std::int16_t> SpeechWindow(const std::string& path, int stream, double from, double to,
                                       const std::stop_token& stop = {});

} // namespace framequill
