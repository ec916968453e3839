#include "speech/SpeechSync.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace framequill {
namespace {

// The whole-file search: offsets a tenth of a second apart, up to five minutes either way.
constexpr int kCoarse = 10;
constexpr int kFurthestOffset = 3000;
// What a split costs, in coarse slots of voice: about four lines well placed. A split must win more
// than that to be made.
constexpr std::int32_t kSplitPrice = 500;
// Offsets this close (in coarse slots) are one stretch: over a long file the search splits it to follow
// what is left of the rate's error, which the lines' own placing takes up, not a scene cut differently.
constexpr int kSmallestSplit = 3;
// A stretch's offset is refined to a hundredth of a second this far either way of its first line's.
constexpr std::int64_t kFineReach = (kSmallestSplit + 1) * kCoarse;
// A rate other than 1 must place the lines better by this much to be taken, so that noise does not
// stretch a file that only moved.
constexpr std::int64_t kRatePrice = kSplitPrice / 2;
// Other ratios close to 1 are tried this far apart, up to ten either way, then refined.
constexpr double kRateSpacing = 0.004;
// The usual picture rates: a file timed on one and played on another runs at their ratio.
constexpr std::array kPictureRates{23.976, 24.0, 25.0, 29.97, 30.0};

// Around a line's place, a start and an end are looked for this far either way, and count only with
// this much silence before the start or after the end, and this much voice after the start.
constexpr int kLineReach = 50;
constexpr int kSilenceAround = 30;
constexpr int kVoiceAfterStart = 3;
// How much the voice found may change a line's length before it is taken for another sound.
constexpr double kMostLengthChange = 0.15;
// The lines either side of a split that may belong to the other side.
constexpr std::size_t kSplitReach = 3;

struct Placement {
    double rate = 1;
    // The coarse offset of each speech line, in order.
    std::vector<int> offsets;
    std::int64_t score = std::numeric_limits<std::int64_t>::min();
};

// Sums of a weight a slot, +1 voiced and -1 not, for any stretch; slots outside the sound weigh nothing.
// The sums go on `pad` slots either side of the sound, so that a search over offsets reads them without
// a bound to check.
class VoiceSums {
public:
    VoiceSums(const VoicedSeries& voice, int per, std::int64_t pad) : pad_(pad) {
        const auto count = static_cast<std::ptrdiff_t>(voice.Size());
        sums_.assign(static_cast<std::size_t>(pad), 0);
        sums_.push_back(0);
        for (std::ptrdiff_t slot = 0; slot < count; slot += per) {
            std::int32_t weight = 0;
            for (std::ptrdiff_t i = slot; i < std::min(count, slot + per); ++i)
                weight += voice.Voiced(i) ? 1 : -1;
            sums_.push_back(sums_.back() + weight);
        }
        slots_ = static_cast<std::int64_t>(sums_.size()) - pad - 1;
        sums_.insert(sums_.end(), static_cast<std::size_t>(pad), sums_.back());
    }
    // The sum up to a slot, which may lie up to `pad` slots outside the sound.
    const std::int32_t* At(std::int64_t slot) const { return sums_.data() + pad_ + slot; }
    // A slot moved within reach of the padded sums: further out, every slot weighs nothing alike.
    std::int64_t Within(std::int64_t slot, std::int64_t reach) const {
        return std::clamp(slot, -(pad_ - reach), slots_ + pad_ - reach);
    }
    std::int64_t Of(std::int64_t from, std::int64_t to) const {
        from = Within(from, 0);
        to = Within(to, 0);
        return to > from ? *At(to) - *At(from) : 0;
    }

private:
    std::int64_t pad_;
    std::int64_t slots_ = 0;
    std::vector<std::int32_t> sums_;
};

struct Span {
    std::int64_t from, to;
};

std::vector<Span> SlotsOf(std::span<const SyncLine> lines, const std::vector<std::size_t>& speech,
                          double rate, int perSecond) {
    std::vector<Span> spans;
    spans.reserve(speech.size());
    for (const std::size_t line : speech) {
        const auto from = std::llround(lines[line].start * rate * perSecond);
        spans.push_back(
            {from, std::max<std::int64_t>(from + 1, std::llround(lines[line].end * rate * perSecond))});
    }
    return spans;
}

// The best offsets of the lines at one rate: every line at the offset of the line before or, for the
// split's price, at any other. Dynamic programming over lines x offsets.
std::optional<Placement> PlaceAtRate(const VoiceSums& coarse, std::span<const SyncLine> lines,
                                     const std::vector<std::size_t>& speech, double rate,
                                     const std::stop_token& stop) {
    constexpr int kOffsets = 2 * kFurthestOffset + 1;
    const std::vector<Span> spans = SlotsOf(lines, speech, rate, VoicedSeries::kPerSecond / kCoarse);
    std::vector<std::int32_t> best(kOffsets, 0), next(kOffsets);
    std::vector<std::uint8_t> jumped(spans.size() * kOffsets, 0);
    std::vector<int> bestBefore(spans.size(), 0);
    int top = kFurthestOffset;
    for (std::size_t line = 0; line < spans.size(); ++line) {
        if (stop.stop_requested())
            return std::nullopt;
        bestBefore[line] = top;
        const std::int32_t afterSplit =
            line == 0 ? std::numeric_limits<std::int32_t>::min() / 2 : best[top] - kSplitPrice;
        // The sums at the line's start and end for each offset, from the furthest back on.
        const std::int32_t* from =
            coarse.At(coarse.Within(spans[line].from, kFurthestOffset) - kFurthestOffset);
        const std::int32_t* to = coarse.At(coarse.Within(spans[line].to, kFurthestOffset) - kFurthestOffset);
        std::uint8_t* jumps = jumped.data() + line * kOffsets;
        for (int offset = 0; offset < kOffsets; ++offset) {
            const bool jump = afterSplit > best[offset];
            jumps[offset] = jump;
            next[offset] = (jump ? afterSplit : best[offset]) + to[offset] - from[offset];
        }
        best.swap(next);
        top = static_cast<int>(std::max_element(best.begin(), best.end()) - best.begin());
    }
    Placement placement;
    placement.rate = rate;
    placement.offsets.resize(spans.size());
    // Ties go to the smallest move.
    int offset = kFurthestOffset;
    for (int candidate = 0; candidate < kOffsets; ++candidate)
        if (best[candidate] > best[offset] ||
            (best[candidate] == best[offset] &&
             std::abs(candidate - kFurthestOffset) < std::abs(offset - kFurthestOffset)))
            offset = candidate;
    placement.score = spans.empty() ? 0 : best[offset];
    for (std::size_t line = spans.size(); line-- > 0;) {
        placement.offsets[line] = offset - kFurthestOffset;
        if (jumped[line * kOffsets + offset])
            offset = bestBefore[line];
    }
    return placement;
}

std::vector<double> RateCandidates() {
    std::vector<double> rates{1.0};
    for (const double played : kPictureRates)
        for (const double timed : kPictureRates)
            if (played != timed)
                rates.push_back(timed / played);
    for (int step = -10; step <= 10; ++step)
        if (step != 0)
            rates.push_back(1.0 + step * kRateSpacing);
    // 24/23.976 and 25/24.975 are as good as the same: each rate is tried once.
    std::sort(rates.begin(), rates.end());
    rates.erase(std::unique(rates.begin(), rates.end(), [](double a, double b) { return b - a < 1e-5; }),
                rates.end());
    return rates;
}

// The start of a voice near a slot: voice for a moment from it, silence for a while before it.
std::optional<std::int64_t> VoiceStartNear(const VoicedSeries& voice, std::int64_t slot) {
    std::optional<std::int64_t> found;
    for (std::int64_t at = slot - kLineReach; at <= slot + kLineReach; ++at) {
        bool start = true;
        for (int i = 0; i < kVoiceAfterStart && start; ++i)
            start = voice.Voiced(at + i);
        for (int i = 1; i <= kSilenceAround && start; ++i)
            start = !voice.Voiced(at - i);
        if (start && (!found || std::abs(at - slot) < std::abs(*found - slot)))
            found = at;
    }
    return found;
}

// The end of a voice near a slot: the slot after its last voiced one, silence for a while after it.
std::optional<std::int64_t> VoiceEndNear(const VoicedSeries& voice, std::int64_t slot) {
    std::optional<std::int64_t> found;
    for (std::int64_t at = slot - kLineReach; at <= slot + kLineReach; ++at) {
        bool end = voice.Voiced(at - 1);
        for (int i = 0; i < kSilenceAround && end; ++i)
            end = !voice.Voiced(at + i);
        if (end && (!found || std::abs(at - slot) < std::abs(*found - slot)))
            found = at;
    }
    return found;
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

// The file as a whole at its best rate: the coarse offset of each speech line. None when stopped.
std::optional<Placement> PlaceFile(const VoicedSeries& voice, std::span<const SyncLine> lines,
                                   const std::vector<std::size_t>& speech, const std::stop_token& stop) {
    const VoiceSums coarse(voice, kCoarse, 2 * kFurthestOffset + 1);
    Placement chosen;
    chosen.offsets.assign(speech.size(), 0);
    chosen.score = 0;
    if (!speech.empty()) {
        const auto placed = [&](double rate) {
            return PlaceAtRate(coarse, lines, speech, rate, stop);
        };
        const auto better = [](const Placement& a, const Placement& b) {
            return a.score > b.score + (a.rate != 1.0 && b.rate == 1.0 ? kRatePrice : 0);
        };
        bool first = true;
        for (const double rate : RateCandidates()) {
            auto placement = placed(rate);
            if (!placement)
                return std::nullopt;
            if (first || better(*placement, chosen))
                chosen = std::move(*placement);
            first = false;
        }
        // Any ratio between the candidates: a step either way, halved each time, reaches every rate within
        // half the candidates' spacing of the best one in ten searches.
        for (double step = kRateSpacing / 2; step >= 0.0001 && chosen.rate != 1.0; step /= 2) {
            const double around = chosen.rate;
            for (const double rate : {around - step, around + step}) {
                auto placement = placed(rate);
                if (!placement)
                    return std::nullopt;
                if (better(*placement, chosen))
                    chosen = std::move(*placement);
            }
        }
    }

    return chosen;
}

// Each stretch of lines between splits with its offset to a hundredth of a second, in slots, and the lines
// next to a split that could belong to either side.
struct Stretches {
    std::vector<std::int64_t> offsets;
    std::vector<bool> eitherSide;
    std::vector<std::size_t> splits;
};

Stretches FineStretches(const VoicedSeries& voice, std::span<const SyncLine> lines,
                        const std::vector<std::size_t>& speech, const Placement& chosen) {
    // Each stretch's offset to a hundredth of a second, around its coarse offset; no move at all wins a tie
    // with a small one.
    const VoiceSums fine(voice, 1, 0);
    const std::vector<Span> spans = SlotsOf(lines, speech, chosen.rate, VoicedSeries::kPerSecond);
    Stretches stretches;
    std::vector<std::int64_t>& fineOffsets = stretches.offsets;
    fineOffsets.assign(speech.size(), 0);
    for (std::size_t first = 0; first < speech.size();) {
        std::size_t end = first + 1;
        while (end < speech.size() && std::abs(chosen.offsets[end] - chosen.offsets[first]) <= kSmallestSplit)
            ++end;
        if (first > 0)
            stretches.splits.push_back(speech[first]);
        const std::int64_t around = static_cast<std::int64_t>(chosen.offsets[first]) * kCoarse;
        const auto score = [&](std::int64_t offset) {
            std::int64_t sum = 0;
            for (std::size_t line = first; line < end; ++line)
                sum += fine.Of(spans[line].from + offset, spans[line].to + offset);
            return sum;
        };
        std::int64_t best = around;
        for (std::int64_t offset = around - kFineReach; offset <= around + kFineReach; ++offset)
            if (score(offset) > score(best) ||
                (score(offset) == score(best) && std::abs(offset) < std::abs(best)))
                best = offset;
        if (chosen.rate == 1.0 && std::abs(best) <= kCoarse && score(0) >= score(best) - kCoarse / 2)
            best = 0;
        std::fill(fineOffsets.begin() + static_cast<std::ptrdiff_t>(first),
                  fineOffsets.begin() + static_cast<std::ptrdiff_t>(end), best);
        first = end;
    }
    // Around a split, a line that lies on voice as well at the other side's offset could belong to either.
    std::vector<bool>& eitherSide = stretches.eitherSide;
    eitherSide.assign(speech.size(), false);
    for (std::size_t at = 1; at < speech.size(); ++at) {
        if (fineOffsets[at] == fineOffsets[at - 1])
            continue;
        for (std::size_t line = at >= kSplitReach ? at - kSplitReach : 0;
             line < std::min(speech.size(), at + kSplitReach); ++line) {
            const std::int64_t other = fineOffsets[line < at ? at : at - 1];
            const std::int64_t own = fineOffsets[line];
            const std::int64_t length = spans[line].to - spans[line].from;
            eitherSide[line] =
                eitherSide[line] || fine.Of(spans[line].from + other, spans[line].to + other) >
                                        fine.Of(spans[line].from + own, spans[line].to + own) - length / 2;
        }
    }

    return stretches;
}

// A placed line moved onto its voice's start and end where the sound shows them clearly; to check where
// it does not.
void OntoItsVoice(const VoicedSeries& voice, double keepWithin, SyncedLine& to) {
    const auto slot = [](double seconds) {
        return std::llround(seconds * VoicedSeries::kPerSecond);
    };
    const auto start = VoiceStartNear(voice, slot(to.start));
    const auto end = VoiceEndNear(voice, slot(to.end));
    if (!start) {
        to.check = true;
        return;
    }
    const double voiceStart = static_cast<double>(*start) / VoicedSeries::kPerSecond;
    const double newStart = std::abs(voiceStart - to.start) <= keepWithin ? to.start : voiceStart;
    double newEnd = to.end;
    if (end) {
        const double voiceEnd = static_cast<double>(*end) / VoicedSeries::kPerSecond;
        if (std::abs(voiceEnd - to.end) > keepWithin)
            newEnd = voiceEnd;
    }
    // The other release kept each line's length, give or take its timer: a voice that would make the
    // line much longer or shorter is another sound's (music starting or ending near the line).
    if (std::abs((newEnd - newStart) - (to.end - to.start)) > kMostLengthChange || newEnd <= newStart) {
        to.check = true;
        return;
    }
    to.start = newStart;
    to.end = newEnd;
}

} // namespace

std::optional<SyncResult> SyncToVoice(const VoicedSeries& voice, std::span<const SyncLine> lines,
                                      double keepWithin, const std::stop_token& stop) {
    std::vector<std::size_t> speech;
    for (std::size_t line = 0; line < lines.size(); ++line)
        if (lines[line].speech && lines[line].end > lines[line].start)
            speech.push_back(line);
    const auto chosen = PlaceFile(voice, lines, speech, stop);
    if (!chosen)
        return std::nullopt;
    const Stretches stretches = FineStretches(voice, lines, speech, *chosen);
    const std::vector<std::int64_t>& fineOffsets = stretches.offsets;
    const std::vector<bool>& eitherSide = stretches.eitherSide;
    SyncResult result;
    result.rate = chosen->rate;
    result.splits = stretches.splits;
    result.offset =
        speech.empty() ? 0.0 : static_cast<double>(fineOffsets.front()) / VoicedSeries::kPerSecond;

    // Lines that are not speech move with the speech line before them (the first, with the first).
    result.lines.resize(lines.size());
    std::size_t nextSpeech = 0;
    double offset = result.offset;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        while (nextSpeech < speech.size() && speech[nextSpeech] <= line) {
            offset = static_cast<double>(fineOffsets[nextSpeech]) / VoicedSeries::kPerSecond;
            ++nextSpeech;
        }
        const SyncLine& from = lines[line];
        SyncedLine& to = result.lines[line];
        to.start = from.start * result.rate + offset;
        to.end = from.end * result.rate + offset;
        if (to.start < 0 || to.end > voice.Seconds()) {
            to = {from.start, from.end, false, true};
            continue;
        }
        const bool isSpeech = nextSpeech > 0 && speech[nextSpeech - 1] == line;
        if (!isSpeech || eitherSide[nextSpeech - 1]) {
            to.check = true;
            continue;
        }
        OntoItsVoice(voice, keepWithin, to);
    }
    return result;
}

bool IsSoundDescription(const std::string& text) {
    if (text.find("\xE2\x99\xAA") != std::string::npos || text.find("\xE2\x99\xAB") != std::string::npos)
        return true;
    bool bracketed = false;
    char closing = 0;
    bool inTag = false;
    for (const char c : text) {
        if (inTag) {
            inTag = c != '}' && c != '>';
            continue;
        }
        if (closing) {
            if (c == closing)
                closing = 0;
            continue;
        }
        if (c == '{' || c == '<')
            inTag = true;
        else if (c == '[' || c == '(') {
            closing = c == '[' ? ']' : ')';
            bracketed = true;
        } else if (!std::isspace(static_cast<unsigned char>(c)) && c != '-' && c != '|')
            return false;
    }
    return bracketed;
}

std::string DescribeSync(const SyncResult& result) {
    std::string text = result.offset == 0  ? std::string("no offset")
                       : result.offset > 0 ? Seconds(result.offset) + " later"
                                           : Seconds(-result.offset) + " earlier";
    if (result.rate != 1.0) {
        std::string rate;
        for (const double played : kPictureRates)
            for (const double timed : kPictureRates)
                if (played != timed && rate.empty() && std::abs(timed / played - result.rate) < 2e-4) {
                    char pair[32];
                    std::snprintf(pair, sizeof pair, "%g/%g", played, timed);
                    rate = pair;
                }
        if (rate.empty()) {
            char ratio[32];
            std::snprintf(ratio, sizeof ratio, "%.4f of the file's speed", 1 / result.rate);
            rate = ratio;
        }
        text += ", at " + rate;
    }
    if (!result.splits.empty()) {
        text += result.splits.size() == 1 ? ", 1 split at line "
                                          : ", " + std::to_string(result.splits.size()) + " splits at lines ";
        for (std::size_t i = 0; i < result.splits.size(); ++i) {
            if (i > 0)
                text += i + 1 == result.splits.size() ? " and " : ", ";
            text += std::to_string(result.splits[i] + 1);
        }
    }
    return text;
}

} // namespace framequill
