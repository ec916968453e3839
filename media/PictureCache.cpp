/*
 * Keeps drawn pictures around a centre picture, filled by a thread that the constructor starts.
 * Fill waits on changed_ until the video is paused and the centre's near span leaves tried_. It
 * then prunes what lies outside the new span and hands the span to FillSpan, which decodes and
 * draws outside the lock. CentreOn and SetPlaying change the shared state under mutex_ and wake
 * the thread, while Find, BytesHeld and WaitUntilFilled only read it.
 */
#include "media/PictureCache.h"

#include "media/PictureDecoding.h"
#include "media/PictureDrawing.h"
#include "script/Errors.h"

#include <algorithm>
#include <exception>

namespace framequill {
namespace {

// A decoded picture, referenced rather than copied: most are passed over on the way to the window.
struct Decoded {
    double seconds = 0;
    std::shared_ptr<AVFrame> frame;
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
    // A 1920x1080 window takes 8,294,400 bytes, and 268,435,456 / 8,294,400 gives 32; a 742x417
    // window gives 216, under the cap of 240.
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
              // Waiters are woken so WaitUntilFilled returns at once rather than at its timeout.
              broken_ = true;
              filling_ = false;
              changed_.notify_all();
          }
          // Set after Fill returns and after its std::exception is caught.
          stopped_ = true;
      }) {}

PictureCache::~PictureCache() = default;

PictureCache::Span PictureCache::Around(std::size_t centre) const {
    // Two thirds behind and the rest ahead: capacity 32 gives back 21 and ahead 10, so centre 100
    // keeps 79 to 110. Near the start the span is cut at 0, not moved. Called only with capacity_
    // above zero.
    const std::size_t back = capacity_ * 2 / 3, ahead = capacity_ - 1 - back;
    const std::size_t last = video_->grid.PictureCount() - 1;
    return {centre > back ? centre - back : 0, std::min(last, centre + ahead)};
}

PictureCache::Span PictureCache::Near(std::size_t centre) const {
    // Half of each reach of Around: capacity 32 gives 10 back and 5 ahead, 90 to 105 for centre
    // 100. A new fill starts once this leaves the span tried.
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
        // capacity_ is tested first, since Near would wrap below zero with it at 0.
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
        // The wait also ends when a stop is requested, which is checked next.
        changed_.wait(lock, stop, [this] { return !playing_ && (!tried_ || !tried_->Holds(Near(centre_))); });
        if (stop.stop_requested())
            return;
        const Span span = Around(centre_);
        filling_ = true;
        // Pictures outside the new span are dropped before filling, keeping the count within
        // capacity_.
        std::erase_if(pictures_,
                      [&](const auto& kept) { return kept.first < span.first || kept.first > span.last; });
        lock.unlock();
        if (!filling)
            filling.emplace(*video_, window_, stop);
        const bool whole = FillSpan(span, *filling, stop);
        lock.lock();
        // A fill cut short leaves tried_ as it was, so the next wait passes at once for the new
        // centre.
        if (whole)
            tried_ = span;
    }
}

bool PictureCache::FillSpan(const Span& span, Filling& filling, const std::stop_token& stop) {
    {
        const std::lock_guard lock(mutex_);
        // Fill has just dropped everything outside the span, so a count equal to its length means
        // each picture is kept.
        if (pictures_.size() == span.last - span.first + 1)
            return true;
    }
    const std::span<const double> seconds = video_->grid.Times();
    filling.decoder.SeekBefore(seconds[span.first]);
    Decoded picture;
    while (!stop.stop_requested() && filling.decoder.Next(picture)) {
        // Times between grid pictures and pictures before the span are skipped; the first picture
        // past it ends the span.
        const auto shown = ShownPictureAt(seconds, picture.seconds);
        if (!shown || *shown < span.first)
            continue;
        if (*shown > span.last)
            break;
        {
            std::unique_lock lock(mutex_);
            // Decoding pauses while the video plays; a stop request also ends this wait.
            changed_.wait(lock, stop, [this] { return !playing_; });
            // The centre moved so its near span left this one: Fill starts over around it.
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
