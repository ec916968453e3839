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
// - a change that fits nowhere whole is made on the lines of it that still read as they did (where most
//   of them do), the others left out; one none of whose lines does is left out whole. No line the journal
//   did not record as it reads now is ever changed.
// Example: lines "a", "b" stamped "{10}{}a", then "X" added at the top of the file: the stamp is made on
// the second line, "{10}{}a". Had "a" been corrected to "A", the stamp is refused; had a Next stamped "a"
// and "b" and "b" been corrected, "a" still gets its end.
struct JournalReplay {
    Script lines;
    // The changes made, whole or in part, naming the lines they were made on now.
    std::vector<JournalRecord> made;
    // How many changes were left out whole because none of their lines reads as it did.
    std::size_t refused = 0;
    // How many lines of changes made in part were left out because they no longer read as they did.
    std::size_t refusedLines = 0;
};

JournalReplay ReplayJournal(Script lines, const std::vector<JournalRecord>& records);

} // namespace framequill
