#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ps_decoder_s;

namespace framequill {

// Where a word is spoken, in seconds from the start of the sound searched.
struct SpokenWord {
    std::string word;
    double start = 0;
    double end = 0;
};

// The words of a line as they are spoken: the style codes and the row breaks taken off, in small letters,
// without the punctuation around them ("{y:i}Well,|it's OK!" -> well, it's, ok).
std::vector<std::string> SpokenWords(std::string_view text);

// Finds where known English words are spoken in a stretch of sound (16 kHz, mono), with pocketsphinx and
// its US English model, so that what it reports is those words or nothing, never a guess. The stretch may
// hold other speech: the line's first and last words are first spotted as phrases (a few words each,
// since a pause inside a line breaks a longer phrase), and the words are then aligned one by one, with a
// grammar of exactly those words in order, over the stretch between. The model is read when the aligner is
// made and made again for each search (about a tenth of a second each); one aligner serves one thread at a
// time.
class SpeechAligner {
public:
    // Throws Error when the model cannot be read.
    SpeechAligner();
    ~SpeechAligner();

    static constexpr int kSampleRate = 16000;

    // The words of the dictionary's none of, in the line's order; the aligner cannot look for a line that
    // has any.
    std::vector<std::string> UnknownWords(const std::vector<std::string>& words) const;
    // Where each of the words is spoken in the sound, in order; none when the words are not found there.
    std::optional<std::vector<SpokenWord>> Find(const std::vector<std::string>& words,
                                                std::span<const std::int16_t> samples);

private:
    struct Decoder;

    // Runs a search set up under that name over the whole sound, as one utterance.
    static bool Listen(ps_decoder_s* decoder, const char* search, std::span<const std::int16_t> samples);
    // Where a phrase may be spoken, each place from its start to its end in seconds, earliest first.
    std::vector<std::pair<double, double>> Spot(const std::vector<std::string>& phrase,
                                                std::span<const std::int16_t> samples);
    // Every word's place, matched in order against the sound from one time to another, in seconds from the
    // start of the whole sound.
    std::optional<std::vector<SpokenWord>> Align(const std::vector<std::string>& words,
                                                 std::span<const std::int16_t> samples, double from,
                                                 double to);
    // The same with a decoder whose grammar of the words is set.
    static std::optional<std::vector<SpokenWord>> AlignWith(Decoder& with,
                                                            const std::vector<std::string>& words,
                                                            std::span<const std::int16_t> samples,
                                                            double from, double to);
    // Where none of the line's phrases is spotted (a made voice the model hears less well), the words
    // aligned over the voice's loud stretches, earliest first, where they take the stretches whole.
    std::optional<std::vector<SpokenWord>> FindByVoice(const std::vector<std::string>& words,
                                                       std::span<const std::int16_t> samples);

    std::unique_ptr<Decoder> decoder_;
    // With wider beams, for the alignment over the voice's stretches.
    std::unique_ptr<Decoder> wide_;
};

} // namespace framequill
