/*
 * Tests ReplayJournal, which reapplies a journal's timing records to a script whose lines may
 * since have been added, deleted or edited. Each record holds a number, a LineChange (edits of
 * line, old text and new text, then the selection before and after) and the command's name. The
 * replay returns the recovered lines, the changes it made with their names, the number of records
 * it refused and, in these cases, the number of edits it dropped from records it still made.
 */
#include "script/JournalReplay.h"

#include <gtest/gtest.h>

#include <limits>

namespace framequill {
namespace {

// A run that timed "one" to "four" of the file "one".."five": Begin, Next, End, then Begin on "five".
std::vector<JournalRecord> Stamps() {
    return {
        {1, {{{0, "{}{}one", "{10}{}one"}}, 0, 0}, "Begin"},
        {2, {{{0, "{10}{}one", "{10}{20}one"}, {1, "{}{}two", "{20}{}two"}}, 0, 1}, "Next"},
        {3, {{{1, "{20}{}two", "{20}{30}two"}}, 1, 2}, "End"},
        {4, {{{4, "{}{}five", "{50}{}five"}}, 4, 4}, "Begin"},
    };
}

TEST(JournalReplay, EachChangeLandsOnTheLinesThatReadAsTheyDid) {
    const struct {
        const char* name;
        Script file;
        Script recovered;
        std::size_t refused;
        std::size_t refusedLines = 0;
    } cases[] = {
        {"the file as it was",
         {"{}{}one", "{}{}two", "{}{}three", "{}{}four", "{}{}five"},
         {"{10}{20}one", "{20}{30}two", "{}{}three", "{}{}four", "{50}{}five"},
         0},
        {"three lines added at the top",
         {"{}{}new", "{}{}new", "{}{}newer", "{}{}one", "{}{}two", "{}{}three", "{}{}four", "{}{}five"},
         {"{}{}new", "{}{}new", "{}{}newer", "{10}{20}one", "{20}{30}two", "{}{}three", "{}{}four",
          "{50}{}five"},
         0},
        {"the first line deleted: its stamps have no line, the others keep theirs, the Next's too",
         {"{}{}two", "{}{}three", "{}{}four", "{}{}five"},
         {"{20}{30}two", "{}{}three", "{}{}four", "{50}{}five"},
         1,
         1},
        {"a stamped line corrected: its stamps are refused, its old text never comes back",
         {"{}{}One", "{}{}two", "{}{}three", "{}{}four", "{}{}five"},
         {"{}{}One", "{20}{30}two", "{}{}three", "{}{}four", "{50}{}five"},
         1,
         1},
        {"the second line of a Next corrected: the first keeps its end",
         {"{}{}one", "{}{}Two", "{}{}three", "{}{}four", "{}{}five"},
         {"{10}{20}one", "{}{}Two", "{}{}three", "{}{}four", "{50}{}five"},
         1,
         1},
        {"the last lines deleted: the stamps of the lines still there",
         {"{}{}one", "{}{}two", "{}{}three"},
         {"{10}{20}one", "{20}{30}two", "{}{}three"},
         1},
        {"a line between two stamped lines deleted",
         {"{}{}one", "{}{}two", "{}{}four", "{}{}five"},
         {"{10}{20}one", "{20}{30}two", "{}{}four", "{50}{}five"},
         0},
        {"the text stands twice and nowhere near where it was: no guess",
         {"{}{}x", "{}{}x", "{}{}x", "{}{}x", "{}{}x", "{}{}x", "{}{}five", "{}{}five"},
         {"{}{}x", "{}{}x", "{}{}x", "{}{}x", "{}{}x", "{}{}x", "{}{}five", "{}{}five"},
         4},
        {"an empty file", {}, {}, 4},
    };
    for (const auto& c : cases) {
        const JournalReplay replay = ReplayJournal(c.file, Stamps());
        EXPECT_EQ(replay.lines, c.recovered) << c.name;
        EXPECT_EQ(replay.refused, c.refused) << c.name;
        EXPECT_EQ(replay.refusedLines, c.refusedLines) << c.name;
        // Every record is either made or refused, never both and never neither.
        EXPECT_EQ(replay.made.size() + replay.refused, Stamps().size()) << c.name;
        // What was made undoes to the file exactly, change by change.
        Script undone = replay.lines;
        // Undone newest first, since each change was made on the lines the one before it left.
        for (auto made = replay.made.rbegin(); made != replay.made.rend(); ++made)
            ApplyChange(undone, made->change.Reversed());
        EXPECT_EQ(undone, c.file) << c.name;
    }
}

TEST(JournalReplay, TheMadeChangesNameTheLinesAndSelectionWhereTheyWereMade) {
    const JournalReplay replay =
        ReplayJournal({"{}{}new", "{}{}one", "{}{}two", "{}{}three", "{}{}four", "{}{}five"}, Stamps());
    ASSERT_EQ(replay.made.size(), 4u);
    EXPECT_EQ(replay.made[1].change,
              (LineChange{{{1, "{10}{}one", "{10}{20}one"}, {2, "{}{}two", "{20}{}two"}}, 1, 2}));
    EXPECT_EQ(replay.made[1].name, "Next");
    EXPECT_EQ(replay.made[3].change.edits[0].line, 5u);
}

// A damaged journal may name lines and selections no script has: a change on such a line is left out, a
// selection past the lines is the last line, and no line number is ever formed out of range.
TEST(JournalReplay, LinesFarPastTheScriptAreLeftOutWithoutOverflow) {
    // kFar is the largest size_t and kHalf has only the top bit set, so adding any shift to either
    // would overflow.
    constexpr std::size_t kFar = std::numeric_limits<std::size_t>::max();
    constexpr std::size_t kHalf = std::size_t(1) << 63;
    const std::vector<JournalRecord> records{
        {1, {{{kFar, "{}{}one", "{10}{}one"}}, kFar, kFar}, "Begin"},
        {2, {{{kFar / 2, "{}{}gone", "{5}{}gone"}}, kFar / 2, 0}, "Begin"},
        // Made a line further down than "two" stands now, and selecting far past the lines.
        {3, {{{2, "{}{}two", "{20}{}two"}}, kHalf, kFar - 1}, "Begin"},
    };
    const JournalReplay replay = ReplayJournal({"{}{}one", "{}{}two"}, records);
    EXPECT_EQ(replay.lines, (Script{"{}{}one", "{20}{}two"}));
    EXPECT_EQ(replay.refused, 2u);
    // Selections far past the script come back as the last line, index 1.
    for (const auto& made : replay.made) {
        EXPECT_LT(*made.change.selectedBefore, 2u);
        EXPECT_LT(*made.change.selectedAfter, 2u);
    }
}

} // namespace
} // namespace framequill
