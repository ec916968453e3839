/*
 * Keeps one libswresample context along with the format, channel layout and rate of the frames it
 * was set up for. For returns it while a frame matches all three; otherwise it builds a new one
 * and then replaces the old.
 */
#include "media/SoundConversion.h"

#include "script/Errors.h"

namespace framequill {

SoundConversion::SoundConversion(AVSampleFormat format, bool mono, int rate)
    : format_(format), mono_(mono), rate_(rate) {}

SoundConversion::~SoundConversion() {
    av_channel_layout_uninit(&fromLayout_);
}

SwrContext* SoundConversion::For(AVFrame& frame) {
    if (resampler_ && frame.format == fromFormat_ &&
        av_channel_layout_compare(&frame.ch_layout, &fromLayout_) == 0 && frame.sample_rate == fromRate_)
        return resampler_.get();
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* made = nullptr;
    // The output is mono or the frame's own layout, in format_, at rate_ or the frame's own rate.
    // If either setup step fails, the half-made context is freed and the previous resampler and
    // its recorded input are kept.
    if (swr_alloc_set_opts2(&made, mono_ ? &mono : &frame.ch_layout, format_,
                            rate_ > 0 ? rate_ : frame.sample_rate, &frame.ch_layout,
                            static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) < 0 ||
        swr_init(made) < 0) {
        swr_free(&made);
        throw Error("Cannot convert the sound");
    }
    resampler_.reset(made);
    fromFormat_ = frame.format;
    av_channel_layout_uninit(&fromLayout_);
    av_channel_layout_copy(&fromLayout_, &frame.ch_layout);
    fromRate_ = frame.sample_rate;
    return resampler_.get();
}

} // namespace framequill
