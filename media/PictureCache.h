#pragma once

#include "media/OpenedVideo.h"
#include "media/PictureFit.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace framequill {

// A picture decoded and drawn as mpv draws it into a window: scaled to the window's size, its shape kept,
// from the top-left corner, black around it. 32-bit pixels 0xAARRGGBB, opaque, row after row.
struct DrawnPicture {
    PictureSize size;
    std::vector<std::uint32_t> pixels;
};

// The pictures around a place in a video, decoded and drawn in the background at the size of the window
// that shows them, so that a step to one of them costs no decoding. A thread of its own that yields to
// everything else decodes from the keyframe before the first picture of the window around the centre to its
// last, when the centre comes within half the window's reach of what is kept; two thirds of the window lie
// before the centre, where steps back need them. Bounded: as many pictures as fit kMemoryBound, and none
// when not even one does. A picture that cannot be decoded is not kept; the thread stops at once when the
// cache goes.
class PictureCache {
public:
    static constexpr std::size_t kMemoryBound = std::size_t{256} << 20;
    // However small the window, decoding further than this around the centre would cost more than it saves.
    static constexpr std::size_t kMostPictures = 240;

    // video: one with pictures; window: the size of the window the pictures are drawn for.
    PictureCache(std::shared_ptr<const OpenedVideo> video, PictureSize window, std::size_t centre);
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // How many pictures drawn for a window of the given size are kept at most.
    static std::size_t Capacity(PictureSize window);

    PictureSize Window() const { return window_; }
    // From the thread that made it: the pictures kept are to lie around this one.
    void CentreOn(std::size_t picture);
    // While the video plays nothing is decoded, not even at idle priority: playing comes first.
    void SetPlaying(bool playing);
    // The picture drawn, when it is kept.
    std::shared_ptr<const DrawnPicture> Find(std::size_t picture) const;
    // The memory the kept pictures take.
    std::size_t BytesHeld() const;
    // Waits until the pictures around the centre are decoded, or were tried; false after the timeout.
    bool WaitUntilFilled(std::chrono::milliseconds timeout) const;
    // Asks the decoding to stop, without waiting for it, so that going later costs no wait.
    void StopSoon();
    // The decoding has stopped: going now costs no wait.
    bool Stopped() const { return stopped_; }

private:
    struct Span {
        std::size_t first = 0, last = 0;
        bool Holds(const Span& other) const { return first <= other.first && other.last <= last; }
    };
    // The pictures to keep around a centre, and the part of them that needs no filling yet.
    Span Around(std::size_t centre) const;
    Span Near(std::size_t centre) const;
    // The decoder and what draws its pictures, made when first needed and kept between fillings.
    struct Filling;
    void Fill(const std::stop_token& stop);
    // Decodes the span's pictures that are not kept; false when the centre moved out of it first.
    bool FillSpan(const Span& span, Filling& filling, const std::stop_token& stop);

    const std::shared_ptr<const OpenedVideo> video_;
    const PictureSize window_;
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    std::size_t centre_;
    // The span decoded last, kept pictures or tried.
    std::optional<Span> tried_;
    bool filling_ = false;
    bool playing_ = false;
    // The video could not be decoded: nothing more is kept.
    bool broken_ = false;
    std::map<std::size_t, std::shared_ptr<const DrawnPicture>> pictures_;
    std::atomic<bool> stopped_ = false;
    // Last, so that it stops before anything it uses goes.
    std::jthread thread_;
};

} // namespace framequill
