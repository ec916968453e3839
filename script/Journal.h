#pragma once

#include "ContentHash.h"
#include "LineChange.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace framequill {

// The recovery journal's bytes. A journal belongs to one text file, the one the lines were read from or
// last saved to, and lists every change made to the lines since, so that the lines can be made again
// from the file after a crash. It starts with a mark and the file as it was when the journal began, then
// holds one record per change, appended as they are made. Each record is framed by its length and a
// checksum of its content (both 32-bit little-endian): a record cut short by a killed program ends the
// journal there, and a damaged record is left out while the whole records around it still count.
struct JournalHeader {
    std::string textPath;
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t contentHash = 0;

    bool operator==(const JournalHeader&) const = default;
};

struct JournalRecord {
    // When the change was made, in seconds since 1970.
    std::int64_t madeAt = 0;
    LineChange change;
    // The action that made it, as the undo menu names it ("Begin").
    std::string name;

    bool operator==(const JournalRecord&) const = default;
};

std::string EncodeJournalHeader(const JournalHeader& header);
std::string EncodeJournalRecord(const JournalRecord& record);

struct JournalContents {
    JournalHeader header;
    // The whole, sound records, in the order the changes were made.
    std::vector<JournalRecord> records;
    // Whole records left out because their checksum or content failed.
    std::size_t damaged = 0;
    // Some sound record follows a damaged one: the damage is not only at the end.
    bool damageInside = false;
    // The last record was cut short.
    bool cutShort = false;
};

// Reads a journal. Throws Error when the bytes are not a journal of this program at all.
JournalContents DecodeJournal(std::string_view bytes);

} // namespace framequill
