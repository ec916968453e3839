#include "script/PlayerSubtitles.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace framequill {
namespace {

const std::string kPadding = "{0}{0} ";

TEST(PlayerSubtitles, TimedLinesFollowThreeLinesThatNeverShow) {
    const struct {
        Script script;
        Script timed; // after the three padding lines
    } cases[] = {
        {{}, {}},
        {{"{}{}a", "{}{}b"}, {}},                                      // nothing timed yet
        {{"{}{}a", "{}{}b", "{}{}c", "{10}{20}d"}, {"{10}{20}d"}},     // untimed first lines
        {{"{10}{20}a", "{20}{}b", "{}{}c"}, {"{10}{20}a", "{20}{}b"}}, // no end: until the next line
        {{"{ 12}{+30}a"}, {"{12}{30}a"}},                              // numbers written plainly
        {{"{-5}{3}a"}, {"{-5}{3}a"}},
        {{"{7}{abc}a", "{7}{ }b"}, {"{7}{}a", "{7}{}b"}},         // an end that is not a number
        {{"{$1F}{40}a", "{0x10}{}b", "{12a}{}c", "{ }{}d"}, {}},  // starts players do not read
        {{"{1}{2}a}b{c}", "{3}{4}"}, {"{1}{2}a}b{c}", "{3}{4}"}}, // text kept as it is
        {{"{1}{2}caf\xe9|two"}, {"{1}{2}caf\xe9|two"}},
    };
    for (const auto& c : cases) {
        Script expected(3, kPadding);
        expected.insert(expected.end(), c.timed.begin(), c.timed.end());
        EXPECT_EQ(SubtitlesForPlayers(c.script), expected) << ::testing::PrintToString(c.script);
    }
}

TEST(PlayerSubtitles, ALinesFramesAreReadAsPlayersReadThem) {
    using Frames = std::pair<std::optional<std::int32_t>, std::optional<std::int32_t>>;
    const std::pair<const char*, Frames> cases[] = {
        {"{10}{20}a", {10, 20}},
        {"{}{}a", {std::nullopt, std::nullopt}},
        {"{10}{}a", {10, std::nullopt}},
        {"{ 12}{+30}a", {12, 30}},                     // spaces before, a sign
        {"{-5}{-0}a", {-5, 0}},                        // negative numbers are numbers
        {"{12 }{3}a", {std::nullopt, 3}},              // nothing may follow
        {"{$1F}{x10}a", {std::nullopt, std::nullopt}}, // hexadecimal is no number to players
        {"{0x1F}{0X10}a", {std::nullopt, std::nullopt}},
        {"{2147483647}{-2147483648}a", {2147483647, -2147483648}}, // the 32-bit range
        {"{2147483648}{99999999999999999999}a", {std::nullopt, std::nullopt}},
        {"{ }{abc}a", {std::nullopt, std::nullopt}},
        {"no braces", {std::nullopt, std::nullopt}},
        {"{7}", {7, std::nullopt}},
    };
    for (const auto& [line, frames] : cases) {
        const PlayersFrames read = FramesPlayersRead(line);
        EXPECT_EQ(read.start, frames.first) << line;
        EXPECT_EQ(read.end, frames.second) << line;
    }
}

} // namespace
} // namespace framequill
