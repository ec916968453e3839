#include "script/TimingChecks.h"
#include "media/FrameGrid.h"
#include "media/GridTimes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace framequill {
namespace {

// The pictures as the program reads them, from the same frame grid.
PictureAtFrame Grid(std::vector<double> seconds, double rate) {
    auto grid = std::make_shared<const FrameGrid>(std::move(seconds), rate);
    return [grid, at = PicturesForChecks(*grid)](std::int32_t frame) {
        return at(frame);
    };
}

PictureAtFrame OneRate(double rate) {
    std::vector<double> seconds;
    for (int i = 0; i < 20000; ++i)
        seconds.push_back(i / rate);
    return Grid(std::move(seconds), rate);
}

const TimingRules& English() {
    return RuleSets()[0];
}

std::vector<std::pair<std::size_t, std::string>> Found(const Script& lines, const PictureAtFrame& at,
                                                       const TimingRules& rules = English()) {
    std::vector<std::pair<std::size_t, std::string>> found;
    for (const auto& problem : CheckTiming(lines, rules, at))
        found.emplace_back(problem.line, problem.text);
    return found;
}

// Each rule set flags what it must and passes what it allows, at its own limits: at 25 a second, a gap of
// one picture, 18 characters a second, and 17 a second on a row of 40 characters.
TEST(TimingChecks, EachRuleSetHoldsItsOwnLimits) {
    const Script lines{"{0}{50}Thirty-six characters in two seconds", "{51}{110}" + std::string(40, 'x'),
                       "{120}{160}ok"};
    const auto kinds = [&](const TimingRules& rules) {
        std::vector<std::pair<std::size_t, TimingProblemKind>> found;
        for (const auto& problem : CheckTiming(lines, rules, OneRate(25)))
            found.emplace_back(problem.line, problem.kind);
        std::sort(found.begin(), found.end());
        return found;
    };
    using Kind = TimingProblemKind;
    ASSERT_EQ(RuleSets().size(), 3u);
    EXPECT_EQ(RuleSets()[0].name, "Netflix (English)");
    EXPECT_EQ(kinds(RuleSets()[0]), (std::vector<std::pair<std::size_t, Kind>>{{0, Kind::ShortGap}}));
    EXPECT_EQ(RuleSets()[1].name, "Netflix (other languages)");
    EXPECT_EQ(kinds(RuleSets()[1]),
              (std::vector<std::pair<std::size_t, Kind>>{{0, Kind::ShortGap}, {0, Kind::TooFast}}));
    EXPECT_EQ(RuleSets()[2].name, "Relaxed");
    EXPECT_EQ(kinds(RuleSets()[2]), (std::vector<std::pair<std::size_t, Kind>>{}));
}

// A gap or an overlap is between a line and the next one to start, named in the problem, whether that
// line has an end yet (as after Next) or not, wherever it stands in the list.
TEST(TimingChecks, AGapIsToTheNextLineToStartThoughItHasNoEnd) {
    const struct {
        const char* name;
        Script lines;
        std::size_t line;
        TimingProblemKind kind;
        std::size_t next;
    } cases[] = {
        {"the next line has no end", {"{0}{50}a", "{50}{}b"}, 0, TimingProblemKind::ShortGap, 1},
        {"the next line has an end", {"{0}{50}a", "{51}{100}b"}, 0, TimingProblemKind::ShortGap, 1},
        {"an overlap", {"{0}{50}a", "{40}{100}b"}, 0, TimingProblemKind::Overlap, 1},
        {"the next to start stands above", {"{51}{100}b", "{0}{50}a"}, 1, TimingProblemKind::ShortGap, 0},
    };
    for (const auto& c : cases) {
        const auto problems = CheckTiming(c.lines, English(), OneRate(25));
        const auto gap = std::find_if(problems.begin(), problems.end(),
                                      [&](const TimingProblem& problem) { return problem.kind == c.kind; });
        ASSERT_NE(gap, problems.end()) << c.name;
        EXPECT_EQ(gap->line, c.line) << c.name;
        EXPECT_EQ(gap->next, std::optional<std::size_t>(c.next)) << c.name;
    }
}

// Gaps count pictures and durations the pictures' own times, so the same rule holds at every rate.
TEST(TimingChecks, GapsAndDurationsAtEveryRate) {
    const struct {
        const char* name;
        double rate;
        // The fewest pictures that make 5/6 s.
        int shortest;
    } rates[] = {{"23.976", 24000.0 / 1001, 20},
                 {"25", 25, 21},
                 {"29.97", 30000.0 / 1001, 25},
                 {"59.94", 60000.0 / 1001, 50}};
    for (const auto& rate : rates) {
        const PictureAtFrame at = OneRate(rate.rate);
        const int n = rate.shortest;
        const auto line = [](int start, int end, const char* text) {
            return "{" + std::to_string(start) + "}{" + std::to_string(end) + "}" + text;
        };
        // Exactly 2 pictures apart and exactly the shortest time: nothing.
        EXPECT_TRUE(Found({line(0, n, "a"), line(n + 2, 2 * n + 2, "b")}, at).empty()) << rate.name;
        EXPECT_EQ(Found({line(0, n, "a"), line(n + 1, 2 * n + 1, "b")}, at),
                  (std::vector<std::pair<std::size_t, std::string>>{
                      {0, "Gap to the next line: 1 picture (at least 2)"}}))
            << rate.name;
        EXPECT_EQ(Found({line(0, n, "a"), line(n, 2 * n, "b")}, at),
                  (std::vector<std::pair<std::size_t, std::string>>{
                      {0, "Gap to the next line: 0 pictures (at least 2)"}}))
            << rate.name;
        EXPECT_EQ(
            Found({line(0, n, "a"), line(n - 3, 2 * n, "b")}, at),
            (std::vector<std::pair<std::size_t, std::string>>{{0, "Overlaps the next line by 3 pictures"}}))
            << rate.name;
        const auto tooShort = Found({line(0, n - 1, "a")}, at);
        ASSERT_EQ(tooShort.size(), 1u) << rate.name;
        EXPECT_EQ(tooShort[0].second.rfind("On screen 0.", 0), 0u) << rate.name;
        EXPECT_NE(tooShort[0].second.find("(at least 0.83 s)"), std::string::npos) << tooShort[0].second;
        // Exactly 7 s: nothing; a picture more: too long.
        const int seven = static_cast<int>(std::lround(7 * rate.rate));
        const double exact = seven / rate.rate;
        if (std::abs(exact - 7) < 0.0005) {
            EXPECT_TRUE(Found({line(0, seven, "a")}, at).empty()) << rate.name;
        }
        EXPECT_EQ(Found({line(0, seven + 2, "a")}, at).size(), 1u) << rate.name;
    }
}

TEST(TimingChecks, AVariableRateCountsPicturesWhereverTheyLie) {
    // 25 pictures a second for 2 s, then 50.
    std::vector<double> seconds;
    for (int i = 0; i < 50; ++i)
        seconds.push_back(i / 25.0);
    for (int i = 0; i < 400; ++i)
        seconds.push_back(2 + i / 50.0);
    const PictureAtFrame at = Grid(seconds, 25);
    // At 25 a number a picture; the 50 fps part has pictures no number reaches: frame 51 shows picture 52.
    EXPECT_EQ(at(51).picture, 52u);
    // Line b starts 2 numbers after a ends, but in the 50 fps part that is 4 pictures apart: fine; the
    // 0.9 s line has 45 pictures there.
    EXPECT_TRUE(Found({"{10}{50}a", "{52}{75}b", "{80}{104}c"}, at).empty());
    EXPECT_EQ(Found({"{10}{50}a", "{52}{70}b"}, at),
              (std::vector<std::pair<std::size_t, std::string>>{{1, "On screen 0.72 s (at least 0.83 s)"}}));
}

TEST(TimingChecks, ReadingSpeedAndRowsCountWhatAReaderSees) {
    const PictureAtFrame at = OneRate(25);
    // 50 pictures are 2 s: 40 characters is 20 a second, the most; spaces and punctuation count, "|" and
    // style codes do not, and a UTF-8 character counts once.
    const std::string forty = "Hello, world! It's a|{y:i}fine day, isn't it?!";
    EXPECT_TRUE(Found({"{0}{50}" + forty}, at).empty());
    EXPECT_EQ(Found({"{0}{50}" + forty + "!"}, at),
              (std::vector<std::pair<std::size_t, std::string>>{
                  {0, "Reading speed 20.5 characters a second (at most 20)"}}));
    EXPECT_TRUE(Found({"{0}{50}" + std::string(19, 'e') + "\xc3\xa9|" + std::string(20, 'e')}, at).empty());
    EXPECT_TRUE(Found({"{0}{50}caf\xe9 " + std::string(35, 'x')}, at).empty());
    const std::string row43(43, 'x');
    EXPECT_EQ(Found({"{0}{150}" + row43}, at),
              (std::vector<std::pair<std::size_t, std::string>>{{0, "Row 1: 43 characters (at most 42)"}}));
    EXPECT_TRUE(Found({"{0}{150}" + row43}, at, RuleSets()[2]).empty());
    EXPECT_EQ(Found({"{0}{50}" + std::string(36, 'x')}, at, RuleSets()[1]),
              (std::vector<std::pair<std::size_t, std::string>>{
                  {0, "Reading speed 18 characters a second (at most 17)"}}));
}

TEST(TimingChecks, LinesWithoutAnEndOrEndingBeforeTheyStart) {
    const PictureAtFrame at = OneRate(25);
    EXPECT_EQ(Found({"{}{}a", "{10}{}b", "{100}{50}c", "{$10}{20}d", "{200}{250}e"}, at),
              (std::vector<std::pair<std::size_t, std::string>>{
                  {1, "No end"}, {2, "Ends at frame 50, before its start at 100"}}));
}

} // namespace
} // namespace framequill
