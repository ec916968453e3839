/*
 * Turns journal headers and change records into bytes and back. Encoding writes each number
 * little-endian in a fixed width, and each text as a 4-byte length followed by its bytes. Framed
 * wraps a content in its length and checksum. DecodeJournal checks the mark and requires a sound
 * header frame. It then walks the rest frame by frame with NextFrame and hands each sound frame to
 * ReadRecord. The Reader underneath throws on any read past the content's end; for a record that
 * means the record is left out, and for the header it means the bytes are no journal.
 */
#include "Journal.h"

#include "Errors.h"

#include <limits>
#include <optional>

namespace framequill {
namespace {

constexpr std::string_view kMark = "FRAMEQUILL JOURNAL 1\n";
// No selection is written as this all-ones value, so a selection that held this very value reads
// back as none.
constexpr std::uint64_t kNoSelection = std::numeric_limits<std::uint64_t>::max();
// A frame's length and checksum.
constexpr std::size_t kFrameHead = 8;

// Low byte first: 0x0102 written in 4 bytes gives 02 01 00 00.
void PutNumber(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutText(std::string& out, std::string_view text) {
    PutNumber(out, text.size(), 4);
    out += text;
}

void PutSelection(std::string& out, Selection selection) {
    PutNumber(out, selection ? *selection : kNoSelection, 8);
}

// The low 32 bits of the 64-bit content hash, to fit the 4 bytes the frame head gives it.
std::uint32_t Checksum(std::string_view bytes) {
    return static_cast<std::uint32_t>(ContentHash(bytes));
}

// A 10-byte content becomes 18 bytes: its length 10, its checksum, then the content.
std::string Framed(const std::string& content) {
    std::string out;
    PutNumber(out, content.size(), 4);
    PutNumber(out, Checksum(content), 4);
    return out + content;
}

// Reads numbers and texts from a record's content; any read past its end fails the whole record.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    std::uint64_t Number(int bytes) {
        // Throwing Error lets ReadRecord and DecodeJournal treat every overrun alike, with one
        // catch each.
        if (bytes_.size() < static_cast<std::size_t>(bytes))
            throw Error("short");
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[i])) << (8 * i);
        bytes_.remove_prefix(static_cast<std::size_t>(bytes));
        return value;
    }
    std::string Text() {
        const std::uint64_t length = Number(4);
        // The length is checked against what is left before substr, so a damaged length throws
        // instead of reading on into what follows.
        if (bytes_.size() < length)
            throw Error("short");
        std::string text(bytes_.substr(0, length));
        bytes_.remove_prefix(length);
        return text;
    }
    Selection SelectionValue() {
        const std::uint64_t value = Number(8);
        return value == kNoSelection ? Selection() : Selection(value);
    }
    bool AtEnd() const { return bytes_.empty(); }

private:
    std::string_view bytes_;
};

// The next frame's content, when the frame is whole; advances past it.
std::optional<std::string_view> NextFrame(std::string_view& bytes, bool& sound) {
    Reader head(bytes);
    // Fewer than the 8 head bytes left means the frame is cut short, and the caller stops there.
    if (bytes.size() < kFrameHead)
        return std::nullopt;
    const std::uint64_t length = head.Number(4);
    const auto checksum = static_cast<std::uint32_t>(head.Number(4));
    // The subtraction cannot wrap, since at least 8 bytes are left. With 12 bytes left and a
    // length of 10, only 4 content bytes remain, so the frame is cut short.
    if (bytes.size() - kFrameHead < length)
        return std::nullopt;
    const std::string_view content = bytes.substr(kFrameHead, length);
    // The frame is passed over even when its checksum fails, so the caller can go on to the next
    // one.
    bytes.remove_prefix(kFrameHead + length);
    sound = Checksum(content) == checksum;
    return content;
}

JournalRecord ReadRecord(std::string_view content) {
    Reader reader(content);
    JournalRecord record;
    record.madeAt = static_cast<std::int64_t>(reader.Number(8));
    record.name = reader.Text();
    record.change.selectedBefore = reader.SelectionValue();
    record.change.selectedAfter = reader.SelectionValue();
    for (std::uint64_t count = reader.Number(4); count > 0; --count) {
        LineEdit edit;
        edit.line = reader.Number(8);
        edit.before = reader.Text();
        edit.after = reader.Text();
        record.change.edits.push_back(std::move(edit));
    }
    // Bytes left after the last edit mean the content does not match this layout, and the record
    // counts as damaged.
    if (!reader.AtEnd())
        throw Error("long");
    return record;
}

} // namespace

std::string EncodeJournalHeader(const JournalHeader& header) {
    std::string content;
    PutText(content, header.textPath);
    PutNumber(content, header.size, 8);
    PutNumber(content, static_cast<std::uint64_t>(header.modifiedNanoseconds), 8);
    PutNumber(content, header.contentHash, 8);
    return std::string(kMark) + Framed(content);
}

std::string EncodeJournalRecord(const JournalRecord& record) {
    std::string content;
    PutNumber(content, static_cast<std::uint64_t>(record.madeAt), 8);
    PutText(content, record.name);
    PutSelection(content, record.change.selectedBefore);
    PutSelection(content, record.change.selectedAfter);
    PutNumber(content, record.change.edits.size(), 4);
    for (const LineEdit& edit : record.change.edits) {
        PutNumber(content, edit.line, 8);
        PutText(content, edit.before);
        PutText(content, edit.after);
    }
    return Framed(content);
}

JournalContents DecodeJournal(std::string_view bytes) {
    const Error foreign("This is no journal of Framequill's, or it cannot be read");
    if (bytes.substr(0, kMark.size()) != kMark)
        throw foreign;
    bytes.remove_prefix(kMark.size());
    JournalContents contents;
    bool sound = false;
    const auto header = NextFrame(bytes, sound);
    // The header must be whole and sound; otherwise the bytes are taken for no journal at all.
    if (!header || !sound)
        throw foreign;
    try {
        Reader reader(*header);
        contents.header.textPath = reader.Text();
        contents.header.size = reader.Number(8);
        contents.header.modifiedNanoseconds = static_cast<std::int64_t>(reader.Number(8));
        contents.header.contentHash = reader.Number(8);
    } catch (const Error&) {
        throw foreign;
    }
    while (!bytes.empty()) {
        const auto content = NextFrame(bytes, sound);
        if (!content) {
            // Only the tail can be cut short: a frame that is not whole leaves nothing after it to
            // read as a frame.
            contents.cutShort = true;
            break;
        }
        std::optional<JournalRecord> record;
        if (sound) {
            try {
                // A parse failure is swallowed here and, like a bad checksum, leaves the record
                // empty.
                record = ReadRecord(*content);
            } catch (const Error&) {
            }
        }
        if (!record) {
            // Its frame is whole, so the frames after it are still where they were written; each change
            // after it names its lines' texts before it, so one that followed on from this one is refused
            // when it is applied.
            ++contents.damaged;
            continue;
        }
        // Damage followed by a sound record lies inside the journal; damage only at the end leaves
        // damageInside false.
        if (contents.damaged > 0)
            contents.damageInside = true;
        contents.records.push_back(std::move(*record));
    }
    return contents;
}

} // namespace framequill
