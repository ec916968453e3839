#include "cuts/CutReader.h"

#include "cuts/CutScores.h"
#include "media/DecodingFromPlace.h"
#include "media/ReadingOrder.h"
#include "media/StreamDecoding.h"
#include "script/Errors.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace framequill {
namespace {

struct ScalerFreer {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};

// Pictures wider than this are scaled down to it before their brightness is read, when their samples are
// not 8-bit brightness already.
constexpr int kScaledWidth = 480;

// A decoded picture: its time counted from the file's start, as players count it, and its brightness.
struct Picture {
    double seconds = 0;
    LumaThumbnail thumbnail;
};

// One video stream of a file, decoded picture by picture in the order they are shown.
class PictureDecoder {
public:
    // Reading and seeking give up at once when the stop is requested. As many threads as there are
    // processors decode, each picture whole; the block edges are left unsmoothed, which saves a sixth of
    // the decoding and moves no block mean.
    PictureDecoder(const std::string& path, int stream, const std::stop_token& stop)
        : input_(path, stream, AVMEDIA_TYPE_VIDEO, "pictures", stop, false, [](AVCodecContext& codec) {
              codec.thread_count = 0;
              codec.skip_loop_filter = AVDISCARD_ALL;
              codec.flags2 |= AV_CODEC_FLAG2_FAST;
          }) {}

    // Makes the next picture one shown at or before the given time, or the stream's first. A demuxer
    // lands on a keyframe before the time, or for some containers after it: then it is tried again from
    // further back. The pictures just after a keyframe may not be whole, so the landing is a second early.
    void SeekBefore(double seconds) {
        places_.MoveBefore(
            seconds, 1,
            [this](double target) {
                if (target <= input_.FirstSeconds()) {
                    input_.Reopen();
                    return false;
                }
                input_.MoveTo(target);
                return true;
            },
            [this](Picture& picture) { return Decode(picture); });
    }

    // False at the end of the stream.
    bool Next(Picture& picture) {
        return places_.Next(picture, [this](Picture& next) { return Decode(next); });
    }

private:
    // A picture without a time cannot be placed, and is left out.
    bool Decode(Picture& picture) {
        while (input_.Receive()) {
            const std::int64_t timestamp = input_.Frame().best_effort_timestamp;
            if (timestamp == AV_NOPTS_VALUE)
                continue;
            picture.seconds = input_.SecondsOf(timestamp);
            picture.thumbnail = Thumbnail();
            return true;
        }
        return false;
    }

    LumaThumbnail Thumbnail() {
        const AVFrame& frame = input_.Frame();
        const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
        const bool brightnessFirst =
            format &&
            !(format->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL |
                               AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_BE)) &&
            format->comp[0].plane == 0 && format->comp[0].depth == 8 && format->comp[0].step == 1 &&
            format->comp[0].offset == 0 && format->comp[0].shift == 0;
        if (brightnessFirst)
            return LumaThumbnail::Of(frame.data[0], frame.linesize[0], frame.width, frame.height);
        const int width = std::min(frame.width, kScaledWidth);
        const int height = std::max(1, frame.height * width / std::max(1, frame.width));
        scaler_.reset(sws_getCachedContext(scaler_.release(), frame.width, frame.height,
                                           static_cast<AVPixelFormat>(frame.format), width, height,
                                           AV_PIX_FMT_GRAY8, SWS_AREA, nullptr, nullptr, nullptr));
        if (!scaler_)
            throw Error("Cannot read the pictures' brightness");
        gray_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        std::uint8_t* planes[4] = {gray_.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {width, 0, 0, 0};
        if (sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) < 0)
            throw Error("Cannot read the pictures' brightness");
        return LumaThumbnail::Of(gray_.data(), width, width, height);
    }

    StreamDecoding input_;
    std::unique_ptr<SwsContext, ScalerFreer> scaler_;
    std::vector<std::uint8_t> gray_;
    DecodingFromPlace<Picture> places_;
};

// The picture shown at a time: the one whose time is nearest, when it is nearer than half the way to
// its neighbours; none for a time between pictures.
std::optional<std::size_t> ShownPictureAt(std::span<const double> seconds, double time) {
    if (seconds.empty())
        return std::nullopt;
    std::size_t nearest =
        static_cast<std::size_t>(std::lower_bound(seconds.begin(), seconds.end(), time) - seconds.begin());
    if (nearest == seconds.size() || (nearest > 0 && time - seconds[nearest - 1] < seconds[nearest] - time))
        --nearest;
    double spacing = 1;
    if (nearest > 0)
        spacing = seconds[nearest] - seconds[nearest - 1];
    if (nearest + 1 < seconds.size())
        spacing = std::min(spacing, seconds[nearest + 1] - seconds[nearest]);
    if (std::abs(time - seconds[nearest]) > std::max(0.001, spacing / 2))
        return std::nullopt;
    return nearest;
}

// The reading takes what the processors leave: playing the video comes first.
void YieldToEverythingElse() {
    const sched_param parameters{};
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &parameters) != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
}

} // namespace

CutReader::CutReader(std::shared_ptr<const OpenedVideo> video, std::vector<bool> read, std::size_t centre,
                     Received received, Failed failed)
    : video_(std::move(video)), read_(std::move(read)), received_(std::move(received)),
      reading_(
          centre, [this](ReaderThread& thread, const std::stop_token& stop) { Read(thread, stop); },
          std::move(failed)) {}

CutReader::~CutReader() = default;

void CutReader::Read(ReaderThread& thread, const std::stop_token& stop) {
    // Set before the decoder starts its threads, which take it over.
    YieldToEverythingElse();
    const std::span<const double> pictureSeconds = video_->grid.Times();
    std::optional<PictureDecoder> decoder;
    ReadingOrder order(pictureSeconds, ReadingOrder::Moves::Costly);
    // The last picture decoded, which the next run takes up when it follows on.
    std::optional<std::pair<std::size_t, LumaThumbnail>> last;
    while (const auto next = thread.NextRun(order, stop)) {
        const std::size_t first = next->first, end = next->second;
        if (std::all_of(read_.begin() + static_cast<std::ptrdiff_t>(first),
                        read_.begin() + static_cast<std::ptrdiff_t>(end), [](bool read) { return read; }))
            continue;
        if (!decoder)
            decoder.emplace(video_->file.Path(), video_->videoStream, stop);
        // A picture's difference needs the picture before it.
        const std::size_t from = first > 0 ? first - 1 : 0;
        if (!last || last->first != from) {
            decoder->SeekBefore(pictureSeconds[from]);
            last.reset();
        }
        // A picture that no decoded picture matches stays unread: a difference of 0 would say "no cut
        // here" of a picture never seen.
        std::vector<float> differences(end - first, std::numeric_limits<float>::quiet_NaN());
        Picture picture;
        bool more = true;
        while (!stop.stop_requested() && (more = decoder->Next(picture))) {
            const auto shown = ShownPictureAt(pictureSeconds, picture.seconds);
            if (!shown || *shown < from || (last && *shown <= last->first))
                continue;
            if (*shown >= first && *shown < end && last)
                differences[*shown - first] = picture.thumbnail.DifferenceFrom(last->second);
            else if (*shown == 0 && first == 0)
                differences[0] = 0; // the first picture has none before it to differ from
            last.emplace(*shown, picture.thumbnail);
            if (*shown + 1 >= end)
                break;
        }
        if (stop.stop_requested())
            return;
        if (!more)
            last.reset();
        thread.HandOn([this, first, differences = std::move(differences)]() mutable {
            received_(first, std::move(differences));
        });
    }
}

} // namespace framequill
