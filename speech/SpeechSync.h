#pragma once

#include "speech/VoicedSeries.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace framequill {

// One line of a file to sync: its times as the file has them, and whether it is speech at all (a sound
// description such as "[door slams]" or a song's "♪" is not).
struct SyncLine {
    double start = 0;
    double end = 0;
    bool speech = true;
};

// Where a line went.
struct SyncedLine {
    double start = 0;
    double end = 0;
    // The sound could not confirm it: it went where the file as a whole went.
    bool check = false;
    // It lies before the sound starts or after it ends, and stayed where it was.
    bool outside = false;
};

struct SyncResult {
    std::vector<SyncedLine> lines;
    // The times of the lines became rate * time + offset, the offset of the first stretch of lines.
    double rate = 1;
    double offset = 0;
    // The lines each later stretch starts with: where the other release differs from this video's, and
    // every line on moves by another offset.
    std::vector<std::size_t> splits;
};

// Moves a file's lines onto a sound's voice. First the file as a whole: the rate (a pair of the usual
// picture rates, or another ratio close to 1), the offset and the places where the other release differs,
// chosen so that the lines lie on voice and the gaps between them on none, with a price on each split so
// that a file without one gets none; the search costs lines x offsets x rates, whatever the splits. Then
// each speech line: its start moves to where its voice begins and its end to where it ends, where the
// sound around its new place shows them clearly (silence before the start, silence after the end); a
// line within `keepWithin` seconds of its voice's start and end is kept as placed, so that a file that
// fits comes out as it went in. A line the sound cannot confirm keeps its placed time and is to check.
// Returns none when stopped.
std::optional<SyncResult> SyncToVoice(const VoicedSeries& voice, std::span<const SyncLine> lines,
                                      double keepWithin, const std::stop_token& stop = {});

// Whether a line is a sound description or a song rather than speech: its text, braces of times and
// tags left out, is only bracketed parts ("[door slams]", "(music)") or carries a note sign.
bool IsSoundDescription(const std::string& text);

// "2.3 s later, at 25/23.976, 1 split at line 210": how the file moved, for the user; lines numbered
// from 1.
std::string DescribeSync(const SyncResult& result);

} // namespace framequill
