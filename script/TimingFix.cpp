#include "TimingFix.h"

#include "Marking.h"
#include "PlayerSubtitles.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace framequill {
namespace {

// Times that differ by less than this are the same: containers round to the millisecond.
constexpr double kSameTime = 0.0005;
// A line settles within a few rounds of its steps; the bound keeps a rule set whose steps disagree from
// going round for ever.
constexpr int kRounds = 8;

// A line's start and end as places among the pictures.
struct Placed {
    std::size_t line = 0;
    std::size_t start = 0;
    std::optional<std::size_t> end;
};

class Fixer {
public:
    Fixer(const TimingRules& rules, const std::vector<std::size_t>& cuts, double rate,
          const PictureAtFrame& at, const FrameOfPicture& frameOf)
        : rules_(rules), cuts_(cuts), at_(at), frameOf_(frameOf), gap_(rules.minimumGapPictures),
          chain_(rules.chainSeconds ? PicturesIn(*rules.chainSeconds, rate) : 0),
          far_(rules.cutZones ? PicturesIn(rules.cutZones->farSeconds, rate) : 0) {}

    // Where a start goes by the cut zones; none where it stays.
    std::optional<std::size_t> StartByCut(std::size_t start) const {
        return rules_.cutZones ? ByCut(start, rules_.cutZones->startBefore, rules_.cutZones->startAfter, 0)
                               : std::nullopt;
    }
    // Where an end goes by the cut zones; none where it stays.
    std::optional<std::size_t> EndByCut(std::size_t end) const {
        return rules_.cutZones ? ByCut(end, rules_.cutZones->endBefore, rules_.cutZones->endAfter, gap_)
                               : std::nullopt;
    }

    // Brings one line's end to the rules against the next line's start; whether it moved.
    bool FixEnd(Placed& line, std::optional<std::size_t> nextStart) const {
        if (!line.end || *line.end <= line.start)
            return false;
        const std::size_t before = *line.end;
        for (int round = 0; round < kRounds; ++round) {
            const std::size_t was = *line.end;
            Step(line, nextStart);
            if (*line.end == was)
                break;
        }
        return *line.end != before;
    }

private:
    // Where a place near a cut goes: from `before` pictures before the cut to `after` after it, `gap`
    // pictures before the cut; further before, up to half a second, half a second before it. The nearer
    // cut decides; none where the place stays (on a cut, or in no zone).
    std::optional<std::size_t> ByCut(std::size_t place, int before, int after, int gap) const {
        if (OnCut(place))
            return std::nullopt;
        std::optional<std::size_t> best;
        long long nearest = 0;
        const auto consider = [&](long long distance, long long target) {
            if (target >= 0 && static_cast<std::size_t>(target) != place && (!best || distance < nearest)) {
                best = static_cast<std::size_t>(target);
                nearest = distance;
            }
        };
        if (const auto next = CutAfter(place)) {
            const auto ahead = static_cast<long long>(*next - place);
            if (ahead <= before)
                consider(ahead, static_cast<long long>(*next) - gap);
            else if (ahead < far_)
                consider(ahead, static_cast<long long>(*next) - far_);
        }
        if (const auto cut = CutBefore(place); cut && static_cast<long long>(place - *cut) <= after)
            consider(static_cast<long long>(place - *cut), static_cast<long long>(*cut) - gap);
        return best;
    }

    bool OnCut(std::size_t place) const { return std::binary_search(cuts_.begin(), cuts_.end(), place); }
    std::optional<std::size_t> CutAfter(std::size_t place) const {
        const auto after = std::upper_bound(cuts_.begin(), cuts_.end(), place);
        return after == cuts_.end() ? std::nullopt : std::optional(*after);
    }
    std::optional<std::size_t> CutBefore(std::size_t place) const {
        const auto at = std::lower_bound(cuts_.begin(), cuts_.end(), place);
        return at == cuts_.begin() ? std::nullopt : std::optional(*(at - 1));
    }

    double Seconds(std::size_t place) const { return at_(frameOf_(place)).seconds; }
    double Lasts(const Placed& line, std::size_t end) const { return Seconds(end) - Seconds(line.start); }
    bool Short(const Placed& line, std::size_t end) const {
        return Lasts(line, end) < rules_.minimumSeconds - kSameTime;
    }
    bool Long(const Placed& line, std::size_t end) const {
        return Lasts(line, end) > rules_.maximumSeconds + kSameTime;
    }
    // A later end may not come nearer the next line than the minimum gap, nor make the line too long.
    bool MayEndLater(const Placed& line, std::size_t end, std::optional<std::size_t> nextStart) const {
        return (!nextStart || end + gap_ <= *nextStart) && !Long(line, end);
    }

    void Step(Placed& line, std::optional<std::size_t> nextStart) const {
        std::size_t& end = *line.end;
        // Onto a cut, never making the line too short.
        if (const auto byCut = EndByCut(end);
            byCut && *byCut > line.start &&
            (*byCut < end ? !Short(line, *byCut) : MayEndLater(line, *byCut, nextStart)))
            end = *byCut;
        // Chained to the next line.
        if (nextStart && chain_ > 0) {
            const auto gap = static_cast<long long>(*nextStart) - static_cast<long long>(end);
            if (gap < chain_ && gap != gap_ && *nextStart >= line.start + gap_ + 1) {
                const std::size_t chained = *nextStart - gap_;
                if (chained < end || !Long(line, chained))
                    end = chained;
            }
        }
        // Long enough to read, as far as the next line allows; a cut near the new end takes it.
        if (Short(line, end)) {
            std::size_t longer = end;
            while (Short(line, longer) && longer < end + 100'000)
                ++longer;
            if (const auto byCut = EndByCut(longer); byCut && *byCut > end)
                longer = *byCut;
            if (nextStart && *nextStart >= static_cast<std::size_t>(gap_))
                longer = std::min(longer, *nextStart - gap_);
            if (longer > end && !Long(line, longer))
                end = longer;
        }
        // Not longer than the most; a cut near the new end takes it if the line stays long enough.
        if (Long(line, end)) {
            std::size_t shorter = end;
            while (shorter > line.start + 1 && Long(line, shorter))
                --shorter;
            if (const auto byCut = EndByCut(shorter);
                byCut && line.start < *byCut && *byCut < shorter && !Short(line, *byCut))
                shorter = *byCut;
            end = shorter;
        }
    }

    const TimingRules& rules_;
    const std::vector<std::size_t>& cuts_;
    const PictureAtFrame& at_;
    const FrameOfPicture& frameOf_;
    const int gap_;
    const int chain_;
    const int far_;
};

} // namespace

int PicturesIn(double seconds, double rate) {
    return std::max(1, static_cast<int>(std::ceil(seconds * rate - 0.5)));
}

FixedTiming FixTiming(const Script& lines, std::size_t first, std::size_t end, const TimingRules& rules,
                      const std::vector<std::size_t>& cuts, double rate, const PictureAtFrame& at,
                      const FrameOfPicture& frameOf, Selection selected) {
    end = std::min(end, lines.size());
    std::vector<Placed> placed;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const PlayersFrames frames = FramesPlayersRead(lines[line]);
        if (frames.start)
            placed.push_back({line, at(*frames.start).picture,
                              frames.end ? std::optional(at(*frames.end).picture) : std::nullopt});
    }
    const std::vector<Placed> read = placed;
    const auto chosen = [first, end](const Placed& line) {
        return line.line >= first && line.line < end;
    };
    const Fixer fixer(rules, cuts, rate, at, frameOf);
    // A start moved onto a cut changes the gap before it, which the line before then fixes: round after
    // round until nothing moves.
    for (int round = 0; round < kRounds; ++round) {
        bool moved = false;
        for (Placed& line : placed)
            if (chosen(line))
                if (const auto start = fixer.StartByCut(line.start);
                    start && (!line.end || *start < *line.end)) {
                    line.start = *start;
                    moved = true;
                }
        std::vector<std::size_t> order(placed.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return placed[a].start < placed[b].start; });
        for (std::size_t i = 0; i < order.size(); ++i) {
            Placed& line = placed[order[i]];
            if (!chosen(line))
                continue;
            const auto next = i + 1 < order.size() ? std::optional(placed[order[i + 1]].start) : std::nullopt;
            moved = fixer.FixEnd(line, next) || moved;
        }
        if (!moved)
            break;
    }
    FixedTiming fixed{{{}, selected, selected}, 0};
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Placed& now = placed[i];
        const Placed& before = read[i];
        if (now.start == before.start && now.end == before.end)
            continue;
        const LineChange one = ChangeLineFrames(
            lines, now.line, now.start != before.start ? std::optional(frameOf(now.start)) : std::nullopt,
            now.end != before.end ? std::optional(frameOf(*now.end)) : std::nullopt);
        fixed.change.edits.insert(fixed.change.edits.end(), one.edits.begin(), one.edits.end());
        fixed.fixed += one.Empty() ? 0 : 1;
    }
    return fixed;
}

} // namespace framequill
