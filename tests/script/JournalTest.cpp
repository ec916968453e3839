/*
 * Checks the journal's byte format and its files on disk. Records are encoded after a header with
 * EncodeJournalHeader and EncodeJournalRecord, then read back with DecodeJournal. DecodeJournal
 * reports the header, the whole records, how many records were damaged and whether the bytes end
 * partway through a record, and cut, flipped and foreign bytes test each of these. On disk,
 * JournalPathFor picks one path per text file and JournalWriter appends and flushes records while
 * holding the file, so HeldJournal::Open and a second writer are refused with JournalBusy. A
 * HeldJournal can read, replace or remove the file before a writer takes it over, and the last
 * tests cover write failures, the state folder and the header built from a text file.
 */
#include "script/Journal.h"
#include "script/Errors.h"
#include "script/JournalFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framequill {
namespace {

// One header shared by every test, so that a decoded header can be compared with it whole.
const JournalHeader kHeader{"/home/user/film.txt", 120, 1700000000123456789, 0x1234567890abcdefull};

std::vector<JournalRecord> Records() {
    // Four records covering one edit, two edits on two lines, raw high bytes in a line's text, and
    // a record with no edits, no selections and an empty name. Each pairs a number with line
    // edits, the selection before and after them, and a name.
    return {{1700000001, {{{0, "{}{}a", "{10}{}a"}}, 0, 0}, "Begin"},
            {1700000002, {{{0, "{10}{}a", "{10}{20}a"}, {1, "{}{}b", "{20}{}b"}}, 0, 1}, "Next"},
            {1700000003, {{{1, "{20}{}b", "{20}{}b\xe9\xff"}}, 1, std::nullopt}, "Undo"},
            {1700000004, {{}, std::nullopt, std::nullopt}, ""}};
}

std::string Journal(const std::vector<JournalRecord>& records) {
    std::string bytes = EncodeJournalHeader(kHeader);
    for (const auto& record : records)
        bytes += EncodeJournalRecord(record);
    return bytes;
}

TEST(Journal, EveryWholeRecordComesBackAsItWasWritten) {
    const auto records = Records();
    const std::string bytes = Journal(records);
    // The whole bytes must decode with nothing counted as damaged and no partial tail.
    const JournalContents read = DecodeJournal(bytes);
    EXPECT_EQ(read.header, kHeader);
    EXPECT_EQ(read.records, records);
    EXPECT_EQ(read.damaged, 0u);
    EXPECT_FALSE(read.cutShort);

    // Cut anywhere, the records before the cut come back and the cut one does not.
    const std::size_t headerSize = EncodeJournalHeader(kHeader).size();
    // Tries every prefix from the bare header up to one byte short of everything. For each, whole
    // counts the records that fit completely and end is where the last of them stops. At
    // headerSize plus the first record's size minus one, whole is 0 and end is headerSize, so the
    // decoder must return no records and a cut-short tail. At exactly headerSize plus that size it
    // must return one record and no tail.
    for (std::size_t length = headerSize; length < bytes.size(); ++length) {
        const JournalContents cut = DecodeJournal(std::string_view(bytes).substr(0, length));
        std::size_t whole = 0, end = headerSize;
        while (whole < records.size() && end + EncodeJournalRecord(records[whole]).size() <= length)
            end += EncodeJournalRecord(records[whole++]).size();
        ASSERT_EQ(cut.records, std::vector<JournalRecord>(records.begin(), records.begin() + whole))
            << length;
        ASSERT_EQ(cut.cutShort, end != length) << length;
        ASSERT_EQ(cut.damaged, 0u);
    }
}

TEST(Journal, ADamagedRecordIsLeftOutAndTheWholeRecordsAroundItCount) {
    const auto records = Records();
    const std::string whole = Journal(records);
    const std::size_t headerSize = EncodeJournalHeader(kHeader).size();
    const std::size_t first = EncodeJournalRecord(records[0]).size();
    // Each case flips one byte at the offset its name describes. It then gives the indices of the
    // records that must survive, how many must be reported damaged, whether whole records follow
    // the damage, and whether the tail is cut short.
    const struct {
        const char* name;
        std::size_t at;
        std::vector<std::size_t> kept;
        std::size_t damaged;
        bool inside, cutShort;
    } cases[] = {
        {"a byte of the first record's text", headerSize + 8 + 10, {1, 2, 3}, 1, true, false},
        {"the second record's checksum", headerSize + first + 5, {0, 2, 3}, 1, true, false},
        {"a byte of the last record", whole.size() - 1, {0, 1, 2}, 1, false, false},
        // A length that runs past the end: nothing after it can be framed.
        {"the second record's length", headerSize + first + 3, {0}, 0, false, true},
    };
    for (const auto& c : cases) {
        std::string bytes = whole;
        // XOR with a non-zero mask always changes the byte, so each case really damages the spot
        // it names.
        bytes[c.at] = static_cast<char>(bytes[c.at] ^ 0x5A);
        const JournalContents read = DecodeJournal(bytes);
        std::vector<JournalRecord> kept;
        for (const std::size_t index : c.kept)
            kept.push_back(records[index]);
        EXPECT_EQ(read.records, kept) << c.name;
        EXPECT_EQ(read.damaged, c.damaged) << c.name;
        EXPECT_EQ(read.damageInside, c.inside) << c.name;
        EXPECT_EQ(read.cutShort, c.cutShort) << c.name;
    }
}

TEST(Journal, BytesThatAreNoJournalAreRefusedWhole) {
    const std::string header = EncodeJournalHeader(kHeader);
    std::string damagedHeader = header;
    damagedHeader[header.size() - 3] ^= 1;
    // Each of these must be refused outright with Error rather than decoded as an empty journal.
    // They are: no bytes, a script line, a header one byte short, a header with one bit flipped
    // near its end, and a header whose first 21 bytes are replaced by a leading line with another
    // format number.
    const std::string cases[] = {"", "{10}{20}a line of a script\r\n", header.substr(0, header.size() - 1),
                                 damagedHeader, "FRAMEQUILL JOURNAL 2\n" + header.substr(21)};
    for (const auto& bytes : cases)
        EXPECT_THROW(DecodeJournal(bytes), Error) << bytes;
}

// Gives each test a folder of its own under the temporary directory. The folder is named after the
// process and the test, so concurrent runs and tests never share journals.
class JournalOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("framequill-journal-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier run that died may have left, so each test starts without a
        // journal.
        std::filesystem::remove_all(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // Reads a whole file as raw bytes; a missing file gives an empty string.
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path folder_;
};

TEST_F(JournalOnDisk, AppendedRecordsAreOnDiskAndAWriterGoesOnWithAnExistingJournal) {
    const auto path = JournalPathFor(folder_ / "state", "/films/one/film.txt");
    const auto records = Records();
    {
        JournalWriter writer(path, kHeader);
        writer.Append(records[0]);
        writer.Append(records[1]);
        writer.Flush();
        // Durable counts the records that Flush has put on disk, here both appends.
        EXPECT_EQ(writer.Durable(), 2u);
        EXPECT_EQ(DecodeJournal(Read(path)).records,
                  std::vector<JournalRecord>(records.begin(), records.begin() + 2));
    }
    {
        // The header stays the one the journal began with.
        JournalWriter writer(path, JournalHeader{"/elsewhere.txt", 1, 2, 3});
        // A writer opened on an existing journal appends after its records instead of starting a
        // new file.
        writer.Append(records[2]);
    }
    const JournalContents read = DecodeJournal(Read(path));
    EXPECT_EQ(read.header, kHeader);
    EXPECT_EQ(read.records, std::vector<JournalRecord>(records.begin(), records.begin() + 3));
}

TEST_F(JournalOnDisk, FilesOfOneNameInTwoFoldersHaveJournalsOfTheirOwn) {
    const auto one = JournalPathFor(folder_, "/films/one/film.txt");
    const auto two = JournalPathFor(folder_, "/films/two/film.txt");
    EXPECT_NE(one, two);
    // The text path is normalised first, so a route through .. reaches the same journal as the
    // direct path.
    EXPECT_EQ(one, JournalPathFor(folder_, "/films/two/../one/film.txt"));
    EXPECT_EQ(one.parent_path(), folder_);
    // The journal's name starts with the text file's name and a dot; since both folders share one
    // parent, the rest of the name is what tells the two apart.
    EXPECT_EQ(one.filename().string().rfind("film.txt.", 0), 0u);
}

TEST_F(JournalOnDisk, OneFileReachedThroughALinkedFolderHasOneJournal) {
    std::filesystem::create_directories(folder_ / "films");
    // The folder link is resolved, so the file reached through the link and through the real
    // folder share one journal.
    std::filesystem::create_directory_symlink(folder_ / "films", folder_ / "linked");
    EXPECT_EQ(JournalPathFor(folder_, (folder_ / "linked" / "film.txt").string()),
              JournalPathFor(folder_, (folder_ / "films" / "film.txt").string()));
}

TEST_F(JournalOnDisk, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
    const auto path = JournalPathFor(folder_ / "state", "/film.txt");
    // Opening a journal that does not exist, without asking to create it, gives an empty result
    // rather than an error.
    EXPECT_FALSE(HeldJournal::Open(path, false));
    {
        JournalWriter writer(path, kHeader);
        writer.Append(Records()[0]);
        writer.Flush();
        // While a writer holds the journal, both a read hold and a second writer are refused with
        // JournalBusy.
        EXPECT_THROW(HeldJournal::Open(path, false), JournalBusy);
        EXPECT_THROW(JournalWriter(path, kHeader), JournalBusy);
    }
    auto held = HeldJournal::Open(path, false);
    ASSERT_TRUE(held);
    EXPECT_EQ(DecodeJournal(held->Bytes()).records.size(), 1u);
    // A HeldJournal is exclusive too: a second Open, even one asked to create, is refused while
    // the first hold is alive.
    EXPECT_THROW(HeldJournal::Open(path, true), JournalBusy);
    // Remove deletes the file, after which Open finds nothing again.
    held->Remove();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(HeldJournal::Open(path, false));
}

TEST_F(JournalOnDisk, AReplacedJournalIsHeldAndReadsAsTheNewBytes) {
    const auto path = JournalPathFor(folder_ / "state", "/film.txt");
    { JournalWriter(path, kHeader).Append(Records()[0]); }
    auto held = HeldJournal::Open(path, false);
    const std::string fresh = EncodeJournalHeader(kHeader) + EncodeJournalRecord(Records()[1]);
    // Replace swaps the whole file for the given bytes while the hold stays in place, as the busy
    // check after it shows.
    held->Replace(fresh);
    EXPECT_EQ(Read(path), fresh);
    EXPECT_THROW(HeldJournal::Open(path, false), JournalBusy);
    // A writer can take over a hold by move instead of opening the path again, and then appends
    // after the replaced content.
    JournalWriter writer(std::move(*held), kHeader);
    writer.Append(Records()[2]);
    writer.Flush();
    EXPECT_EQ(DecodeJournal(Read(path)).records, (std::vector<JournalRecord>{Records()[1], Records()[2]}));
    // Only the journal is in the folder, so Replace left no second file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(JournalOnDisk, AnythingButARegularFileUnderTheNameIsRefusedWithoutWaitingAndKept) {
    const auto path = JournalPathFor(folder_, "/film.txt");
    std::filesystem::create_directories(folder_);
    const struct {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "it is a pipe"},
        {"a folder", [&] { std::filesystem::create_directory(path); }, "it is a folder"},
        {"a device", [&] { std::filesystem::create_symlink("/dev/null", path); }, "it is not a regular file"},
    };
    // For each kind, Open both without and with creation must fail with a plain Error naming the
    // kind, never with JournalBusy, and must never open it. Opening a pipe for reading would wait
    // for a writer, so a hang here means the kind was not checked first.
    for (const auto& c : cases) {
        c.make();
        for (const bool create : {false, true}) {
            try {
                HeldJournal::Open(path, create);
                ADD_FAILURE() << c.name << " was opened";
            } catch (const JournalBusy&) {
                ADD_FAILURE() << c.name << " was taken for another run's";
            } catch (const Error& error) {
                EXPECT_STREQ(error.what(), c.reason) << c.name;
            }
        }
        // symlink_status looks at the entry itself, so a link to /dev/null counts as kept even
        // though it is not a regular file.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path))) << c.name;
        // Clears the entry so the next kind can be made under the same name.
        std::filesystem::remove(path);
    }
}

// A file that takes no more bytes (as on a full disk): the writer says so once, from its thread, and
// what was on disk before stays readable.
TEST_F(JournalOnDisk, AFailedWriteIsToldOnceWhenItHappens) {
    const auto path = JournalPathFor(folder_, "/film.txt");
    const std::size_t headerSize = EncodeJournalHeader(kHeader).size();
    const std::size_t recordSize = EncodeJournalRecord(Records()[0]).size();
    // With SIGXFSZ ignored, a write past the file size limit fails with an error instead of ending
    // the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Leaves room for the header, one record and half of a second. The first Append fits and the
    // second is cut off midway, which is why the journal later reads as one record with a
    // cut-short tail.
    small.rlim_cur = headerSize + recordSize + recordSize / 2;
    std::mutex mutex;
    std::condition_variable told;
    std::vector<std::string> reasons;
    {
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The callback runs on the writer's thread, so it records the reason under the mutex and
        // wakes the waiting test.
        JournalWriter writer(path, kHeader, [&](const std::string& reason) {
            const std::lock_guard lock(mutex);
            reasons.push_back(reason);
            told.notify_all();
        });
        writer.Append(Records()[0]);
        writer.Flush();
        EXPECT_FALSE(writer.Failure());
        writer.Append(Records()[0]);
        std::unique_lock lock(mutex);
        // Waits up to ten seconds for the failure of the second record to be reported.
        ASSERT_TRUE(told.wait_for(lock, std::chrono::seconds(10), [&] { return !reasons.empty(); }));
        lock.unlock();
        // A third append after the failure must not be reported again; the single entry in reasons
        // is checked once the writer is gone.
        writer.Append(Records()[0]);
        writer.Flush();
        // File too large is the system's text for a write refused by the size limit.
        EXPECT_EQ(writer.Failure(), std::optional<std::string>("File too large"));
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Puts back the default for the signal, as the limit was put back just above, so later tests
    // run unaffected.
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(reasons, std::vector<std::string>{"File too large"});
    const JournalContents read = DecodeJournal(Read(path));
    EXPECT_EQ(read.records.size(), 1u);
    EXPECT_TRUE(read.cutShort);
}

// A folder where nothing can be made, even by the superuser.
TEST_F(JournalOnDisk, AFolderThatCannotBeMadeSaysWhy) {
    // /proc accepts no new folders even from the superuser, so creating the state folder fails,
    // and the message must not be empty.
    try {
        JournalWriter writer(JournalPathFor("/proc/framequill/state", "/film.txt"), kHeader);
        FAIL() << "the writer started";
    } catch (const Error& error) {
        EXPECT_STRNE(error.what(), "");
    }
}

TEST_F(JournalOnDisk, AFileInPlaceOfTheFolderSaysWhy) {
    std::filesystem::create_directories(folder_);
    // A plain file where the state folder should be stops the writer from creating its folder.
    std::ofstream(folder_ / "state") << "a file";
    EXPECT_THROW(JournalWriter(JournalPathFor(folder_ / "state", "/film.txt"), kHeader), Error);
}

TEST_F(JournalOnDisk, TheFoldersComeFromTheStateDirectory) {
    const char* saved = std::getenv("XDG_STATE_HOME");
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_STATE_HOME", "/tmp/state", 1);
    // The state folder is XDG_STATE_HOME with framequill appended when the variable is set;
    // otherwise it is HOME/.local/state/framequill.
    EXPECT_EQ(JournalFolder(), std::filesystem::path("/tmp/state/framequill"));
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(JournalFolder(), std::filesystem::path(std::getenv("HOME")) / ".local/state/framequill");
    // Restores the variable only if it was set, since it was unset just above.
    if (saved)
        ::setenv("XDG_STATE_HOME", keep.c_str(), 1);
}

TEST_F(JournalOnDisk, AHeaderDescribesTheFileAsItIsOnDisk) {
    std::filesystem::create_directories(folder_);
    const auto text = folder_ / "film.txt";
    std::ofstream(text, std::ios::binary) << "{}{}a\r\n";
    // HeaderForFile takes the file as it is on disk: its path, its byte size (7 here, counting the
    // \r\n) and the hash of its exact bytes.
    const auto header = HeaderForFile(text.string());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->textPath, text.string());
    EXPECT_EQ(header->size, 7u);
    EXPECT_EQ(header->contentHash, ContentHash("{}{}a\r\n"));
    // A missing file gives no header rather than an error.
    EXPECT_FALSE(HeaderForFile((folder_ / "missing.txt").string()));
}

} // namespace
} // namespace framequill
