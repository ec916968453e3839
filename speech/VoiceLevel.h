#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace framequill {

// Where a voice ends by its loudness alone: the end of the last stretch, within `reach` seconds of where
// the words are said to end, that is louder than the room. The room is the quietest tenth of the sound
// given; a stretch counts as voice when it rises above the room by at least a third of the way to the
// line's own middle loudness (from `start` to `end`). None when loudness cannot tell: the voice is not
// clearly above the room, it goes on past the reach (another voice follows closely), or nothing near
// the end is loud. Times are seconds from the sound's start; the sound is mono at `rate`.
std::optional<double> VoiceEndByLevel(std::span<const std::int16_t> samples, int rate, double start,
                                      double end, double reach = 0.3);

// The stretches of a sound loud enough to be a voice, each from its start to its end in seconds: louder
// than the room (the quietest tenth) by a third of the way to the loud (the loudest tenth), with pauses
// under a fifth of a second inside a stretch and blips under 80 ms left out. None when nothing in the sound
// rises 10 dB over the room.
std::vector<std::pair<double, double>> VoicedStretches(std::span<const std::int16_t> samples, int rate);

// A line's end as the words and the loudness together place it, and whether loudness could tell it.
struct VoiceEnd {
    double end = 0;
    bool sure = false;
};

// Where the words said to end at `end` end by the voice's loudness as well: moved to the loudness's end
// where the voice is still at its loudest when the words are said to end (the model lost the last sound),
// or is down at the room before it; kept where the two agree, where the voice is falling (breath, echo)
// or only soft (a last consonant in noise). Not sure where loudness cannot tell (music, another voice
// close after, a voice hardly over the room): an end to check.
VoiceEnd EndOfVoice(std::span<const std::int16_t> samples, int rate, double start, double end);

} // namespace framequill
