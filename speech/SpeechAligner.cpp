#include "speech/SpeechAligner.h"

#include "script/Errors.h"
#include "script/PlayerSubtitles.h"
#include "script/TimedExport.h"
#include "speech/VoiceLevel.h"

#include <pocketsphinx.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>

namespace framequill {
namespace {

constexpr const char* kModel = "/usr/share/pocketsphinx/model/en-us";
// pocketsphinx counts the sound in frames of 10 ms.
constexpr double kFrameSeconds = 0.01;
// The words spotted at each end of a line: as many as this, or as few as the shortest.
constexpr std::size_t kPhraseWords = 3;
constexpr std::size_t kShortestPhrase = 2;
// The stretch aligned reaches this far beyond the phrases spotted, and the words aligned must begin and
// end this near them.
constexpr double kMargin = 0.3;
// Where no phrase of a line is spotted, its words are aligned over runs of the voice's loud stretches: a run
// lasts from this much a word to this much a word and a margin, a pause inside it is shorter than this, no
// word takes longer than this, and the last word ends this near the run's end (a soft last sound may fall
// under the loudness's threshold). Measured on espeak-ng's and flite's voices and a tonal bed.
constexpr double kShortestWordSeconds = 0.12;
constexpr double kLongestWordSeconds = 0.9;
constexpr double kLongestPause = 0.5;
constexpr double kLongestWord = 1.0;
constexpr double kEndsMargin = 0.4;

// The grammar of exactly the line's words, in order.
std::string Grammar(const std::vector<std::string>& words);

std::string Joined(const std::vector<std::string>& words) {
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

std::string Grammar(const std::vector<std::string>& words) {
    return "#JSGF V1.0;\ngrammar line;\npublic <line> = " + Joined(words) + ";\n";
}

// The sample at a time in the sound, within it.
std::size_t SampleAt(std::span<const std::int16_t> samples, double seconds) {
    return std::min(samples.size(),
                    static_cast<std::size_t>(std::max(0.0, seconds) * SpeechAligner::kSampleRate));
}

} // namespace

std::vector<std::string> SpokenWords(std::string_view text) {
    std::string rows;
    for (const std::string& row : VisibleRows(text))
        rows += row + ' ';
    std::vector<std::string> words;
    std::string word;
    const auto finish = [&] {
        // An apostrophe inside a word belongs to it ("it's"); around it, as punctuation, it does not.
        while (!word.empty() && word.back() == '\'')
            word.pop_back();
        if (!word.empty())
            words.push_back(word);
        word.clear();
    };
    for (const char c : rows) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || (c == '\'' && !word.empty()) || byte >= 0x80)
            word += static_cast<char>(std::tolower(byte));
        else
            finish();
    }
    finish();
    return words;
}

struct SpeechAligner::Decoder {
    ps_decoder_t* decoder = nullptr;
    ~Decoder() {
        if (decoder)
            ps_free(decoder);
    }
};

namespace {

// A decoder of the model with the settings given after the model's own; null when it cannot be made.
ps_decoder_t* MadeDecoder(std::initializer_list<const char*> settings) {
    const std::string model = kModel;
    const std::string hmm = model + "/en-us", dictionary = model + "/cmudict-en-us.dict";
    std::vector<const char*> arguments{"-hmm",   hmm.c_str(), "-dict", dictionary.c_str(),
                                       "-logfn", "/dev/null"};
    arguments.insert(arguments.end(), settings.begin(), settings.end());
    cmd_ln_t* config = cmd_ln_parse_r(nullptr, ps_args(), static_cast<int32>(arguments.size()),
                                      const_cast<char**>(arguments.data()), TRUE);
    if (!config)
        return nullptr;
    ps_decoder_t* decoder = ps_init(config);
    cmd_ln_free_r(config);
    return decoder;
}

} // namespace

SpeechAligner::SpeechAligner() : decoder_(std::make_unique<Decoder>()), wide_(std::make_unique<Decoder>()) {
    // A phrase counts as spoken above this likelihood: permissive, since the alignment after checks it.
    // The times it reports must be the sound's own: its silence removal would shift them.
    decoder_->decoder = MadeDecoder({"-remove_silence", "no", "-kws_threshold", "1e-30"});
    // Voices the model hears less well (made ones, espeak-ng's) fall out of the default beams before the
    // grammar's last word is reached: measured, 7 of the demo's 14 lines align within their own speech
    // with the default beams, 13 with beams of 1e-100 (not "the ship's shop", whose words run together),
    // all 14 with these. The search stays fast on a stretch of a few seconds.
    wide_->decoder =
        MadeDecoder({"-remove_silence", "no", "-beam", "1e-150", "-wbeam", "1e-120", "-pbeam", "1e-150"});
    if (!decoder_->decoder || !wide_->decoder)
        throw Error("The speech model cannot be read from " + std::string(kModel));
}

SpeechAligner::~SpeechAligner() = default;

std::vector<std::string> SpeechAligner::UnknownWords(const std::vector<std::string>& words) const {
    std::vector<std::string> unknown;
    for (const std::string& word : words)
        if (!ps_lookup_word(decoder_->decoder, word.c_str()))
            unknown.push_back(word);
    return unknown;
}

std::optional<std::vector<SpokenWord>> SpeechAligner::Find(const std::vector<std::string>& words,
                                                           std::span<const std::int16_t> samples) {
    if (words.empty() || samples.empty() || !UnknownWords(words).empty())
        return std::nullopt;
    // The decoder carries something from one search to the next that changes what it hears (the same
    // phrase in the same sound is spotted once, then never): each line is looked for by a decoder as it
    // was made, so that what is found depends on the sound and the words alone.
    if (ps_reinit(decoder_->decoder, nullptr) < 0)
        return std::nullopt;
    // Where the line's first or last `count` words may be spoken, from `after` on.
    const auto spot = [&](bool atStart, std::size_t count, double after) {
        const auto begin = atStart ? words.begin() : words.end() - static_cast<std::ptrdiff_t>(count);
        auto places = Spot({begin, begin + static_cast<std::ptrdiff_t>(count)},
                           samples.subspan(SampleAt(samples, after)));
        for (auto& [start, end] : places) {
            start += after;
            end += after;
        }
        return places;
    };
    // Three words make a phrase that little else in the stretch sounds like; two are tried too, since a
    // phrase of three is sometimes missed, or heard only where something else sounds like it.
    std::vector<std::size_t> phraseLengths{std::min(words.size(), kPhraseWords)};
    if (words.size() >= kPhraseWords)
        phraseLengths.push_back(kShortestPhrase);
    auto firsts = spot(true, phraseLengths.front(), 0);
    if (firsts.empty() && phraseLengths.size() > 1)
        firsts = spot(true, phraseLengths.back(), 0);
    // A spotted phrase may be something else that sounds like it: each place the line may begin is tried
    // with each place after it where it may end, earliest first, until the words align there.
    for (const auto& first : firsts)
        for (const std::size_t count : phraseLengths)
            for (const auto& last : spot(false, count, first.first)) {
                const double from = std::max(0.0, first.first - kMargin);
                auto found = Align(words, samples, from, last.second + kMargin);
                if (!found)
                    continue;
                // The alignment and the spotting must agree on where the line begins and ends. A first word
                // after a pause is sometimes stretched back into it: the phrase spotted begins where the
                // voice does, or a little before.
                if (found->front().start > first.first + kMargin ||
                    std::abs(found->back().end - last.second) > kMargin)
                    continue;
                found->front().start = std::max(found->front().start, first.first);
                return found;
            }
    return FindByVoice(words, samples);
}

std::optional<std::vector<SpokenWord>> SpeechAligner::FindByVoice(const std::vector<std::string>& words,
                                                                  std::span<const std::int16_t> samples) {
    if (ps_reinit(wide_->decoder, nullptr) < 0 ||
        ps_set_jsgf_string(wide_->decoder, "line", Grammar(words).c_str()) < 0)
        return std::nullopt;
    const auto stretches = VoicedStretches(samples, kSampleRate);
    const auto count = static_cast<double>(words.size());
    const double soundSeconds = static_cast<double>(samples.size()) / kSampleRate;
    // From the earliest stretch of voice on, each run of stretches a line of these words could take.
    for (std::size_t first = 0; first < stretches.size(); ++first)
        for (std::size_t last = first; last < stretches.size(); ++last) {
            if (last > first && stretches[last].first - stretches[last - 1].second > kLongestPause)
                break;
            const double seconds = stretches[last].second - stretches[first].first;
            if (seconds < kShortestWordSeconds * count)
                continue;
            if (seconds > kLongestWordSeconds * count + kMargin)
                break;
            const double from = std::max(0.0, stretches[first].first - kMargin);
            const double to = std::min(soundSeconds, stretches[last].second + kMargin);
            auto found = AlignWith(*wide_, words, samples, from, to);
            if (!found)
                continue;
            // The words must take the voice found, not stretch over another's or over a pause.
            const bool wordTooLong = std::any_of(found->begin(), found->end(), [](const SpokenWord& word) {
                return word.end - word.start > kLongestWord;
            });
            if (wordTooLong || std::abs(found->front().start - stretches[first].first) > kMargin ||
                std::abs(found->back().end - stretches[last].second) > kEndsMargin)
                continue;
            return found;
        }
    return std::nullopt;
}

bool SpeechAligner::Listen(ps_decoder_t* decoder, const char* search, std::span<const std::int16_t> samples) {
    if (ps_set_search(decoder, search) < 0 || ps_start_utt(decoder) < 0)
        return false;
    const bool processed = ps_process_raw(decoder, samples.data(), samples.size(), FALSE, TRUE) >= 0;
    return ps_end_utt(decoder) >= 0 && processed;
}

std::vector<std::pair<double, double>> SpeechAligner::Spot(const std::vector<std::string>& phrase,
                                                           std::span<const std::int16_t> samples) {
    ps_decoder_t* decoder = decoder_->decoder;
    std::vector<std::pair<double, double>> places;
    if (ps_set_keyphrase(decoder, "phrase", Joined(phrase).c_str()) < 0 ||
        !Listen(decoder, "phrase", samples))
        return places;
    for (ps_seg_t* segment = ps_seg_iter(decoder); segment; segment = ps_seg_next(segment)) {
        int start = 0, end = 0;
        ps_seg_frames(segment, &start, &end);
        places.emplace_back(start * kFrameSeconds, (end + 1) * kFrameSeconds);
    }
    std::sort(places.begin(), places.end());
    return places;
}

std::optional<std::vector<SpokenWord>> SpeechAligner::Align(const std::vector<std::string>& words,
                                                            std::span<const std::int16_t> samples,
                                                            double from, double to) {
    if (ps_set_jsgf_string(decoder_->decoder, "line", Grammar(words).c_str()) < 0)
        return std::nullopt;
    return AlignWith(*decoder_, words, samples, from, to);
}

std::optional<std::vector<SpokenWord>> SpeechAligner::AlignWith(Decoder& with,
                                                                const std::vector<std::string>& words,
                                                                std::span<const std::int16_t> samples,
                                                                double from, double to) {
    ps_decoder_t* decoder = with.decoder;
    const std::size_t begin = SampleAt(samples, from);
    if (!Listen(decoder, "line", samples.subspan(begin, SampleAt(samples, to) - begin)) ||
        !ps_get_hyp(decoder, nullptr))
        return std::nullopt;
    std::vector<SpokenWord> found;
    for (ps_seg_t* segment = ps_seg_iter(decoder); segment; segment = ps_seg_next(segment)) {
        std::string word = ps_seg_word(segment);
        // Alternative pronunciations are named "word(2)".
        if (const auto paren = word.find('('); paren != std::string::npos && paren > 0)
            word.erase(paren);
        if (found.size() >= words.size() || word != words[found.size()])
            continue;
        int first = 0, last = 0;
        ps_seg_frames(segment, &first, &last);
        found.push_back({word, from + first * kFrameSeconds, from + (last + 1) * kFrameSeconds});
    }
    if (found.size() != words.size())
        return std::nullopt;
    return found;
}

} // namespace framequill
