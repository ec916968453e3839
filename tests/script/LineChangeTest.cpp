/*
 * Checks LineChange, the line edits that marking commands and frame changes produce, and how
 * ApplyChange and Reversed use them. ChangeByCommand edits the script in place and returns the
 * edits with the selection before and after. ChangeLineFrames only computes edits. ApplyChange
 * replays edits in order and refuses any change that does not fit the lines.
 */
#include "script/LineChange.h"
#include "script/Errors.h"
#include "script/Marking.h"

#include <gtest/gtest.h>

namespace framequill {
namespace {

TEST(LineChange, AMarkingCommandIsKeptAsTheLinesItChanged) {
    // In every case the frame being marked is 70. End and Next move the selection to the next
    // line, and Next also starts that line. On the last line, Next only ends it and the selection
    // stays. Marking a frame a line already has, or having no selection, gives no edits.
    const struct {
        const char* name;
        LineCommand command;
        Script lines;
        Selection selected;
        std::vector<LineEdit> edits;
        Selection selectedAfter;
    } cases[] = {
        {"Begin", MarkBeginning, {"{}{}a", "{}{}b"}, 0, {{0, "{}{}a", "{70}{}a"}}, 0},
        {"End moves on", MarkEnd, {"{5}{}a", "{}{}b"}, 0, {{0, "{5}{}a", "{5}{70}a"}}, 1},
        {"Next changes two lines",
         MarkNext,
         {"{5}{}a", "{}{}b", "{}{}c"},
         0,
         {{0, "{5}{}a", "{5}{70}a"}, {1, "{}{}b", "{70}{}b"}},
         1},
        {"Next on the last line", MarkNext, {"{}{}a", "{5}{}b"}, 1, {{1, "{5}{}b", "{5}{70}b"}}, 1},
        {"the same frame again changes nothing", MarkBeginning, {"{70}{}a"}, 0, {}, 0},
        {"no selection", MarkBeginning, {"{}{}a"}, std::nullopt, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        Script lines = c.lines;
        const LineChange change = ChangeByCommand(lines, c.selected, 70, c.command);
        EXPECT_EQ(change.edits, c.edits) << c.name;
        EXPECT_EQ(change.selectedBefore, c.selected) << c.name;
        EXPECT_EQ(change.selectedAfter, c.selectedAfter) << c.name;
        // Reversed, it gives the lines back; applied again, the marked lines.
        Script undone = lines;
        ApplyChange(undone, change.Reversed());
        EXPECT_EQ(undone, c.lines) << c.name;
        ApplyChange(undone, change);
        EXPECT_EQ(undone, lines) << c.name;
    }
}

TEST(LineChange, ALinesFramesAreWrittenAsBeginAndEndWriteThem) {
    const Script lines = {"{}{}a", "{10}{20}b", "{x}{}c{d}"};
    // An absent start or end keeps what the line has, and a value that is not a number, such as
    // {x}, is overwritten. A line index past the end, or a change that would write the same text,
    // gives no edits, yet the selection is still the given line.
    const struct {
        std::size_t line;
        std::optional<std::int32_t> start, end;
        std::vector<LineEdit> edits;
    } cases[] = {
        {0, 5, 9, {{0, "{}{}a", "{5}{9}a"}}},
        {1, 12, std::nullopt, {{1, "{10}{20}b", "{12}{20}b"}}},
        {1, std::nullopt, -3, {{1, "{10}{20}b", "{10}{-3}b"}}},
        {2, 7, 8, {{2, "{x}{}c{d}", "{7}{8}c{d}"}}},
        {1, 10, 20, {}}, // already so
        {3, 1, 2, {}},   // no such line
        {0, std::nullopt, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const LineChange change = ChangeLineFrames(lines, c.line, c.start, c.end);
        EXPECT_EQ(change.edits, c.edits) << c.line;
        EXPECT_EQ(change.selectedBefore, Selection(c.line));
        EXPECT_EQ(change.selectedAfter, Selection(c.line));
    }
}

TEST(LineChange, ReversingTwiceGivesTheChangeAndALineEditedTwiceComesBackToItsFirstText) {
    const LineChange change{{{3, "a", "b"}, {3, "b", "c"}, {4, "x", "y"}}, 3, 4};
    EXPECT_EQ(change.Reversed().Reversed(), change);
    Script lines = {"", "", "", "a", "x"};
    ApplyChange(lines, change);
    EXPECT_EQ(lines, (Script{"", "", "", "c", "y"}));
    ApplyChange(lines, change.Reversed());
    EXPECT_EQ(lines, (Script{"", "", "", "a", "x"}));
    EXPECT_EQ(change.Reversed().selectedAfter, Selection(3));
}

TEST(LineChange, AChangeBeyondTheLinesOrOnLinesThatReadOtherwiseChangesNothing) {
    const LineChange cases[] = {
        {{{0, "a", "A"}, {2, "c", "C"}}, 0, 0},
        {{{0, "a", "A"}, {1, "B", "b"}}, 0, 0},
        // The second edit of one line must find what the first left.
        {{{0, "a", "A"}, {0, "a", "x"}}, 0, 0},
    };
    // An index past the lines, or an old text that differs from what the line holds at that point,
    // throws Error. The throw leaves the script exactly as it was, even when an earlier edit in
    // the change did fit.
    for (const LineChange& change : cases) {
        Script lines = {"a", "b"};
        EXPECT_THROW(ApplyChange(lines, change), Error);
        EXPECT_EQ(lines, (Script{"a", "b"}));
    }
}

} // namespace
} // namespace framequill
