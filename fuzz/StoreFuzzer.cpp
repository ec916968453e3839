// Feeds arbitrary bytes to the decoders of the files the program keeps between runs and reads back
// later, which anything may have written: the recovery journal and the cuts' cache. Neither may crash or
// throw anything but the program's own error, and what they accept must hold together.
#include "FuzzCheck.h"
#include "cuts/CutCache.h"
#include "script/Errors.h"
#include "script/Journal.h"
#include "script/JournalReplay.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace framequill;

namespace {

void FuzzJournal(const std::string& bytes) {
    JournalContents journal;
    try {
        journal = DecodeJournal(bytes);
    } catch (const Error&) {
        return;
    }
    // Every record read is one that was written whole: encoding it again gives bytes found in the input.
    for (const JournalRecord& record : journal.records)
        Check(bytes.find(EncodeJournalRecord(record)) != std::string::npos,
              "a record read was never written");
    const Script file{"{}{}a", "{}{}b", "{10}{}c", "", "{}{}a"};
    const JournalReplay replay = ReplayJournal(file, journal.records);
    Check(replay.made.size() + replay.refused == journal.records.size(),
          "a change was neither made nor refused");
    Check(replay.lines.size() == file.size(), "a replay added or removed lines");
    Script undone = replay.lines;
    for (auto made = replay.made.rbegin(); made != replay.made.rend(); ++made)
        ApplyChange(undone, made->change.Reversed());
    Check(undone == file, "undoing what a replay made does not give the file back");
}

void FuzzCutCache(const std::string& bytes) {
    const CutCacheKey key{"/films/a.mkv", 123456789, 1700000000123456789, 0, 5, 42};
    if (const auto differences = DecodeCutCache(bytes, key)) {
        Check(differences->size() == key.pictures, "a cache of another picture count was read");
        Check(EncodeCutCache(key, *differences) == bytes, "a cache read does not write back as itself");
    }
    // The same bytes behind a valid frame: only the key decides.
    const auto framed = DecodeCutCache(EncodeCutCache(key, std::vector<float>(5, 1.0F)), key);
    Check(framed && framed->size() == 5, "a cache just written cannot be read");
}

void PutNumber(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The input cut at each 0xFF byte into records framed as the journal frames them, with sound checksums,
// so that the record decoder itself is reached and not only the checksum that guards it.
std::string FramedRecords(const std::string& bytes) {
    std::string out;
    std::size_t start = 0;
    while (start <= bytes.size()) {
        const std::size_t end = std::min(bytes.find('\xff', start), bytes.size());
        const std::string content = bytes.substr(start, end - start);
        PutNumber(out, content.size(), 4);
        PutNumber(out, static_cast<std::uint32_t>(ContentHash(content)), 4);
        out += content;
        start = end + 1;
    }
    return out;
}

std::string WithChecksum(std::string bytes) {
    const std::uint64_t checksum = ContentHash(bytes);
    bytes.append(reinterpret_cast<const char*>(&checksum), sizeof checksum);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    FuzzJournal(bytes);
    FuzzJournal(EncodeJournalHeader({"/film.txt", 1, 2, 3}) + bytes);
    FuzzJournal(EncodeJournalHeader({"/film.txt", 1, 2, 3}) + FramedRecords(bytes));
    FuzzCutCache(bytes);
    FuzzCutCache(WithChecksum(bytes));
    return 0;
}
