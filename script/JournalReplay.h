#pragma once

#include "Journal.h"

#include <cstddef>
#include <vector>

namespace framequill {

// A journal's changes made again on a text file's lines as they are now, which need not be the lines the
// changes were made on: the file may have been edited between a crash and the recovery. A change is made
// only where every line it edits still reads as it did before the change:
// - where the change was made, or shifted by the lines added or removed above it: the shift the last
//   change made needed, else none, else the one place where its first line's text stands alone;
// - a change that fits nowhere is left out whole, never made in part, and no line the journal did not
//   record is ever changed.
// Example: lines "a", "b" stamped "{10}{}a", then "X" added at the top of the file: the stamp is made on
// the second line, "{10}{}a". Had "a" been corrected to "A", the stamp is refused.
struct JournalReplay {
    Script lines;
    // The changes made, naming the lines they were made on now.
    std::vector<JournalRecord> made;
    // How many changes were left out because their lines no longer read as they did.
    std::size_t refused = 0;
};

JournalReplay ReplayJournal(Script lines, const std::vector<JournalRecord>& records);

} // namespace framequill
