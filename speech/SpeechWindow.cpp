/*
 * Decodes one sound stream between two times into 16-bit samples at the aligner's rate. Each
 * sample is placed at its own time in a zero-filled window, so gaps and anything past the stream's
 * end stay silent. Samples before or after the window are dropped.
 */
#include "speech/SpeechWindow.h"

#include "media/SoundConversion.h"
#include "media/StreamDecoding.h"
#include "script/Errors.h"
#include "speech/SpeechAligner.h"

#include <algorithm>
#include <cmath>

namespace framequill {
std::vector<std::int16_t> SpeechWindow(const std::string& path, int stream, double from, double to,
                                       const std::stop_token& stop) {
    constexpr int kRate = SpeechAligner::kSampleRate;
    // The window is sized from the span; when to is at or before from, it is empty.
    std::vector<std::int16_t> window(static_cast<std::size_t>(std::max(0.0, to - from) * kRate));
    StreamDecoding input(path, stream, AVMEDIA_TYPE_AUDIO, "sound", stop, true);
    // A second early: a move lands on the pictures' keyframe before, or for some containers after, the time.
    if (from - 1 > input.FirstSeconds())
        input.MoveTo(from - 1);
    SoundConversion conversion(AV_SAMPLE_FMT_S16, true, kRate);
    std::vector<std::int16_t> converted;
    while (input.Receive()) {
        AVFrame& frame = input.Frame();
        if (frame.best_effort_timestamp == AV_NOPTS_VALUE || frame.nb_samples <= 0)
            continue;
        const double seconds = input.SecondsOf(frame.best_effort_timestamp);
        // Frames come in time order, so the first frame at or past the end closes the window.
        if (seconds >= to)
            break;
        SwrContext* resampler = conversion.For(frame);
        // What the resampler hands out first it held back from the frames before.
        const double delay = static_cast<double>(swr_get_delay(resampler, kRate)) / kRate;
        converted.resize(static_cast<std::size_t>(swr_get_out_samples(resampler, frame.nb_samples)));
        auto* out = reinterpret_cast<std::uint8_t*>(converted.data());
        const int count =
            swr_convert(resampler, &out, static_cast<int>(converted.size()),
                        const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
        if (count < 0)
            throw Error("Cannot convert the sound");
        // Where the first converted sample falls: a frame half a second past from, with no delay,
        // starts half a second's samples into the window. Frames from the early second give
        // negative places and are skipped.
        const auto at = static_cast<std::ptrdiff_t>(std::llround((seconds - delay - from) * kRate));
        for (int i = 0; i < count; ++i) {
            const std::ptrdiff_t place = at + i;
            if (place >= 0 && place < static_cast<std::ptrdiff_t>(window.size()))
                window[static_cast<std::size_t>(place)] = converted[static_cast<std::size_t>(i)];
        }
    }
    return window;
}

} // namespace framequill
