#include "media/PictureCache.h"

#include "media/PictureDecoding.h"
#include "script/Errors.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <exception>

namespace framequill {
namespace {

// A decoded picture, referenced rather than copied: most are passed over on the way to the window.
struct Decoded {
    double seconds = 0;
    std::shared_ptr<AVFrame> frame;
};

// The colour matrix mpv reads a picture's samples with: the one the stream names, else by its size,
// high definition's from 1280 wide or 577 high on.
int MatrixOf(const AVFrame& frame) {
    switch (frame.colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return SWS_CS_ITU601;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        return frame.width >= 1280 || frame.height > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

// Draws decoded pictures as mpv draws them: scaled bilinearly, as its GPU output does by default, its
// samples read with the matrix and range mpv reads them with.
class PictureDrawing {
public:
    PictureDrawing(PictureSize picture, PictureSize window)
        : window_(window), drawn_(DrawnInWindow(picture, window)) {}

    std::shared_ptr<const DrawnPicture> Draw(const AVFrame& frame) {
        Prepare(frame);
        const AVFrame* source = &frame;
        if (spread_) {
            if (sws_scale(spread_.get(), frame.data, frame.linesize, 0, frame.height, spreadFrame_->data,
                          spreadFrame_->linesize) < 0)
                throw Error("Cannot draw the video's pictures");
            source = spreadFrame_.get();
        }
        auto drawn = std::make_shared<DrawnPicture>();
        drawn->size = window_;
        drawn->pixels.assign(
            static_cast<std::size_t>(window_.width) * static_cast<std::size_t>(window_.height), 0xff000000u);
        std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(drawn->pixels.data()), nullptr, nullptr,
                                   nullptr};
        const int strides[4] = {window_.width * 4, 0, 0, 0};
        if (sws_scale(scaler_.get(), source->data, source->linesize, 0, frame.height, planes, strides) < 0)
            throw Error("Cannot draw the video's pictures");
        return drawn;
    }

private:
    using Scaler = std::unique_ptr<SwsContext, ScalerFreer>;

    // Where the colour samples lie between the brightness samples, in 256ths of a pixel across and down;
    // mpv takes them as MPEG-2 places them when the stream does not say.
    static std::pair<int, int> ColourPlace(AVChromaLocation place) {
        switch (place) {
        case AVCHROMA_LOC_CENTER:
            return {128, 128};
        case AVCHROMA_LOC_TOPLEFT:
            return {0, 0};
        case AVCHROMA_LOC_TOP:
            return {128, 0};
        case AVCHROMA_LOC_BOTTOMLEFT:
            return {0, 256};
        case AVCHROMA_LOC_BOTTOM:
            return {128, 256};
        default:
            return {0, 128};
        }
    }

    static Scaler MakeScaler(const AVFrame& frame, AVPixelFormat from, AVPixelFormat to, PictureSize size,
                             std::pair<int, int> colourPlace) {
        Scaler scaler(sws_alloc_context());
        if (!scaler)
            throw Error("Out of memory");
        const auto [across, down] = colourPlace;
        SwsContext* made = scaler.get();
        if (av_opt_set_int(made, "srcw", frame.width, 0) < 0 ||
            av_opt_set_int(made, "srch", frame.height, 0) < 0 ||
            av_opt_set_int(made, "src_format", from, 0) < 0 ||
            av_opt_set_int(made, "dstw", size.width, 0) < 0 ||
            av_opt_set_int(made, "dsth", size.height, 0) < 0 ||
            av_opt_set_int(made, "dst_format", to, 0) < 0 ||
            av_opt_set_int(made, "sws_flags",
                           SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP,
                           0) < 0 ||
            av_opt_set_int(made, "src_h_chr_pos", across, 0) < 0 ||
            av_opt_set_int(made, "src_v_chr_pos", down, 0) < 0 ||
            sws_init_context(made, nullptr, nullptr) < 0)
            throw Error("Cannot draw the video's pictures");
        return scaler;
    }

    // Scalers for the frame's size and kind, made again when they change.
    void Prepare(const AVFrame& frame) {
        const auto format = static_cast<AVPixelFormat>(frame.format);
        const Source source{frame.width,      frame.height,      format,
                            frame.colorspace, frame.color_range, frame.chroma_location};
        if (scaler_ && source == source_)
            return;
        scaler_.reset();
        spread_.reset();
        spreadFrame_.reset();
        const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(format);
        const bool yuv = description && !(description->flags & AV_PIX_FMT_FLAG_RGB);
        // At the picture's own size FFmpeg's scaler converts without spreading the colour samples over the
        // pixels between them, where mpv interpolates: they are spread first, at the full resolution.
        AVPixelFormat from = format;
        if (yuv && (description->log2_chroma_w || description->log2_chroma_h) &&
            frame.width == drawn_.width && frame.height == drawn_.height) {
            from = description->comp[0].depth > 8 ? AV_PIX_FMT_YUV444P16 : AV_PIX_FMT_YUV444P;
            spread_ = MakeScaler(frame, format, from, drawn_, ColourPlace(frame.chroma_location));
            spreadFrame_.reset(av_frame_alloc());
            if (!spreadFrame_)
                throw Error("Out of memory");
            spreadFrame_->format = from;
            spreadFrame_->width = frame.width;
            spreadFrame_->height = frame.height;
            if (av_frame_get_buffer(spreadFrame_.get(), 0) < 0)
                throw Error("Out of memory");
        }
        // Spread, every pixel has its colour samples on it.
        scaler_ = MakeScaler(frame, from, AV_PIX_FMT_BGRA, drawn_,
                             spread_ ? std::pair{0, 0} : ColourPlace(frame.chroma_location));
        if (yuv) {
            const int fullRange = frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
            sws_setColorspaceDetails(scaler_.get(), sws_getCoefficients(MatrixOf(frame)), fullRange,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        }
        source_ = source;
    }

    struct Source {
        int width = 0, height = 0;
        AVPixelFormat format = AV_PIX_FMT_NONE;
        AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
        AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
        AVChromaLocation chroma = AVCHROMA_LOC_UNSPECIFIED;
        friend bool operator==(const Source&, const Source&) = default;
    };

    const PictureSize window_;
    const PictureSize drawn_;
    Source source_;
    // Spreads the colour samples over every pixel before the conversion, when that does not.
    Scaler spread_;
    std::unique_ptr<AVFrame, FrameFreer> spreadFrame_;
    Scaler scaler_;
};

} // namespace

struct PictureCache::Filling {
    Filling(const OpenedVideo& video, PictureSize window, const std::stop_token& stop)
        : decoder(
              video.file.Path(), video.videoStream, stop,
              [](const AVFrame& frame, Decoded& picture) {
                  // A picture decoded with errors is not kept: the player decodes it itself.
                  if ((frame.flags & AV_FRAME_FLAG_CORRUPT) || frame.decode_error_flags) {
                      picture.frame.reset();
                      return;
                  }
                  picture.frame.reset(av_frame_clone(&frame), [](AVFrame* clone) { av_frame_free(&clone); });
                  if (!picture.frame)
                      throw Error("Out of memory");
              },
              [](AVCodecContext& codec) { codec.thread_count = 0; }),
          drawing(video.pictureSize, window) {}

    PictureDecoder<Decoded> decoder;
    PictureDrawing drawing;
};

std::size_t PictureCache::Capacity(PictureSize window) {
    const std::size_t bytes = static_cast<std::size_t>(std::max(0, window.width)) *
                              static_cast<std::size_t>(std::max(0, window.height)) * 4;
    return bytes == 0 ? 0 : std::min(kMemoryBound / bytes, kMostPictures);
}

PictureCache::PictureCache(std::shared_ptr<const OpenedVideo> video, PictureSize window, std::size_t centre)
    : video_(std::move(video)), window_(window), capacity_(video_->HasPicture() ? Capacity(window) : 0),
      centre_(centre), thread_([this](const std::stop_token& stop) {
          try {
              Fill(stop);
          } catch (const std::exception&) {
              // What cannot be decoded is not kept: the player moves there the slow way.
              const std::lock_guard lock(mutex_);
              broken_ = true;
              filling_ = false;
              changed_.notify_all();
          }
          stopped_ = true;
      }) {}

PictureCache::~PictureCache() = default;

PictureCache::Span PictureCache::Around(std::size_t centre) const {
    const std::size_t back = capacity_ * 2 / 3, ahead = capacity_ - 1 - back;
    const std::size_t last = video_->grid.PictureCount() - 1;
    return {centre > back ? centre - back : 0, std::min(last, centre + ahead)};
}

PictureCache::Span PictureCache::Near(std::size_t centre) const {
    const std::size_t back = capacity_ * 2 / 3 / 2, ahead = (capacity_ - 1 - capacity_ * 2 / 3) / 2;
    const std::size_t last = video_->grid.PictureCount() - 1;
    return {centre > back ? centre - back : 0, std::min(last, centre + ahead)};
}

void PictureCache::StopSoon() {
    thread_.request_stop();
}

void PictureCache::CentreOn(std::size_t picture) {
    const std::lock_guard lock(mutex_);
    centre_ = std::min(picture, video_->grid.PictureCount() - 1);
    changed_.notify_all();
}

void PictureCache::SetPlaying(bool playing) {
    const std::lock_guard lock(mutex_);
    playing_ = playing;
    changed_.notify_all();
}

std::shared_ptr<const DrawnPicture> PictureCache::Find(std::size_t picture) const {
    const std::lock_guard lock(mutex_);
    const auto found = pictures_.find(picture);
    return found == pictures_.end() ? nullptr : found->second;
}

std::size_t PictureCache::BytesHeld() const {
    const std::lock_guard lock(mutex_);
    std::size_t bytes = 0;
    for (const auto& [picture, drawn] : pictures_)
        bytes += drawn->pixels.size() * sizeof(std::uint32_t);
    return bytes;
}

bool PictureCache::WaitUntilFilled(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] {
        return capacity_ == 0 || broken_ || (!filling_ && tried_ && tried_->Holds(Near(centre_)));
    });
}

void PictureCache::Fill(const std::stop_token& stop) {
    if (capacity_ == 0)
        return;
    YieldToEverythingElse();
    std::optional<Filling> filling;
    std::unique_lock lock(mutex_);
    for (;;) {
        filling_ = false;
        changed_.notify_all();
        changed_.wait(lock, stop, [this] { return !playing_ && (!tried_ || !tried_->Holds(Near(centre_))); });
        if (stop.stop_requested())
            return;
        const Span span = Around(centre_);
        filling_ = true;
        std::erase_if(pictures_,
                      [&](const auto& kept) { return kept.first < span.first || kept.first > span.last; });
        lock.unlock();
        if (!filling)
            filling.emplace(*video_, window_, stop);
        const bool whole = FillSpan(span, *filling, stop);
        lock.lock();
        if (whole)
            tried_ = span;
    }
}

bool PictureCache::FillSpan(const Span& span, Filling& filling, const std::stop_token& stop) {
    {
        const std::lock_guard lock(mutex_);
        if (pictures_.size() == span.last - span.first + 1)
            return true;
    }
    const std::span<const double> seconds = video_->grid.Times();
    filling.decoder.SeekBefore(seconds[span.first]);
    Decoded picture;
    while (!stop.stop_requested() && filling.decoder.Next(picture)) {
        const auto shown = ShownPictureAt(seconds, picture.seconds);
        if (!shown || *shown < span.first)
            continue;
        if (*shown > span.last)
            break;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, stop, [this] { return !playing_; });
            if (!span.Holds(Near(centre_)))
                return false;
            if (pictures_.contains(*shown) || !picture.frame)
                continue;
        }
        auto drawn = filling.drawing.Draw(*picture.frame);
        picture.frame.reset();
        const std::lock_guard lock(mutex_);
        pictures_[*shown] = std::move(drawn);
    }
    return !stop.stop_requested();
}

} // namespace framequill
