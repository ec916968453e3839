#include "script/PlayerSubtitles.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace framequill
