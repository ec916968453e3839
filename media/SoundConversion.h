#pragma once

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include <memory>

namespace framequill {

struct ResamplerFreer {
    void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};

// Converts a stream's decoded sound frames to one sample format: to mono or keeping the frames' own
// channels, to a rate or keeping the frames' own. The conversion is set up again whenever the frames'
// own format, channels or rate change, as they may within a stream: a conversion set up for other frames
// would read past a frame's samples.
class SoundConversion {
public:
    // A rate of 0 keeps the frames' own.
    SoundConversion(AVSampleFormat format, bool mono, int rate);
    ~SoundConversion();
    SoundConversion(const SoundConversion&) = delete;
    SoundConversion& operator=(const SoundConversion&) = delete;

    // The resampler that converts this frame's sound. Throws Error when it cannot be converted.
    SwrContext* For(AVFrame& frame);

private:
    AVSampleFormat format_;
    bool mono_;
    int rate_;
    std::unique_ptr<SwrContext, ResamplerFreer> resampler_;
    // What the frames the resampler was set up for hold.
    int fromFormat_ = -1;
    AVChannelLayout fromLayout_{};
    int fromRate_ = 0;
};

} // namespace framequill
