#include "cuts/CutReader.h"

#include "cuts/CutScores.h"
#include "media/PictureDecoding.h"
#include "media/ReadingOrder.h"
#include "media/StreamDecoding.h"
#include "script/Errors.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace framequill {
namespace {

// Pictures wider than this are scaled down to it before their brightness is read, when their samples are
// not 8-bit brightness already.
constexpr int kScaledWidth = 480;

// A decoded picture: its time counted from the file's start, as players count it, and its brightness.
struct Picture {
    double seconds = 0;
    LumaThumbnail thumbnail;
};

// Reads a decoded picture's brightness.
class Thumbnails {
public:
    void operator()(const AVFrame& frame, Picture& picture) { picture.thumbnail = Of(frame); }

private:
    LumaThumbnail Of(const AVFrame& frame) {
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

    std::unique_ptr<SwsContext, ScalerFreer> scaler_;
    std::vector<std::uint8_t> gray_;
};

// As many threads as there are processors decode, each picture whole; the block edges are left
// unsmoothed, which saves a sixth of the decoding and moves no block mean.
void DecodeForDifferences(AVCodecContext& codec) {
    codec.thread_count = 0;
    codec.skip_loop_filter = AVDISCARD_ALL;
    codec.flags2 |= AV_CODEC_FLAG2_FAST;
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
    YieldToEverythingElse();
    const std::span<const double> pictureSeconds = video_->grid.Times();
    std::optional<PictureDecoder<Picture>> decoder;
    ReadingOrder order(pictureSeconds, ReadingOrder::Moves::Costly);
    // The last picture decoded, which the next run takes up when it follows on.
    std::optional<std::pair<std::size_t, LumaThumbnail>> last;
    while (const auto next = thread.NextRun(order, stop)) {
        const std::size_t first = next->first, end = next->second;
        if (std::all_of(read_.begin() + static_cast<std::ptrdiff_t>(first),
                        read_.begin() + static_cast<std::ptrdiff_t>(end), [](bool read) { return read; }))
            continue;
        if (!decoder)
            decoder.emplace(
                video_->file.Path(), video_->videoStream, stop,
                [thumbnails = std::make_shared<Thumbnails>()](const AVFrame& frame, Picture& picture) {
                    (*thumbnails)(frame, picture);
                },
                DecodeForDifferences);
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
