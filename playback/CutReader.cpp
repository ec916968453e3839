#include "CutReader.h"

#include "CutScores.h"
#include "LibavHandles.h"
#include "SoundColumns.h"
#include "script/Errors.h"

#include <QMetaObject>
#include <QObject>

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
    // Reading and seeking give up at once when the stop is requested.
    PictureDecoder(const std::string& path, int stream, const std::stop_token& stop)
        : path_(path), streamIndex_(stream), stop_(stop) {
        OpenFile();
        const AVCodec* codec = avcodec_find_decoder(stream_->codecpar->codec_id);
        if (!codec || stream_->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            throw Error("Cannot decode the pictures of " + path);
        codec_.reset(avcodec_alloc_context3(codec));
        if (!codec_ || avcodec_parameters_to_context(codec_.get(), stream_->codecpar) < 0)
            throw Error("Cannot decode the pictures of " + path);
        codec_->pkt_timebase = stream_->time_base;
        // As many threads as there are processors, each picture whole; the block edges left unsmoothed,
        // which saves a sixth of the decoding and moves no block mean.
        codec_->thread_count = 0;
        codec_->skip_loop_filter = AVDISCARD_ALL;
        codec_->flags2 |= AV_CODEC_FLAG2_FAST;
        if (avcodec_open2(codec_.get(), codec, nullptr) < 0)
            throw Error("Cannot decode the pictures of " + path);
        packet_.reset(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        if (!packet_ || !frame_)
            throw Error("Out of memory");
    }

    // Makes the next picture one shown at or before the given time, or the stream's first. A demuxer
    // lands on a keyframe before the time, or for some containers after it: then it is tried again from
    // further back. The pictures just after a keyframe may not be whole, so the landing is a second early.
    void SeekBefore(double seconds) {
        for (double back = 1;; back *= 4) {
            Restart();
            const double target = seconds - back;
            if (target <= firstSeconds_) {
                OpenFile();
                return;
            }
            const auto timestamp =
                static_cast<std::int64_t>(std::floor((target + fileStart_) / av_q2d(stream_->time_base)));
            if (avformat_seek_file(format_.get(), streamIndex_, INT64_MIN, timestamp, timestamp, 0) < 0)
                throw Error("Cannot move in the pictures");
            Picture first;
            if (!Decode(first))
                return;
            pending_ = first;
            if (first.seconds <= seconds)
                return;
        }
    }

    // False at the end of the stream.
    bool Next(Picture& picture) {
        if (pending_) {
            picture = *pending_;
            pending_.reset();
            return true;
        }
        return Decode(picture);
    }

private:
    void OpenFile() {
        AVFormatContext* opened = avformat_alloc_context();
        if (!opened)
            throw Error("Out of memory");
        opened->interrupt_callback = {
            [](void* stop) -> int { return static_cast<const std::stop_token*>(stop)->stop_requested(); },
            const_cast<std::stop_token*>(&stop_)};
        // On failure the context is freed.
        if (avformat_open_input(&opened, path_.c_str(), nullptr, nullptr) < 0)
            throw Error("Cannot read the pictures of " + path_);
        format_.reset(opened);
        if (avformat_find_stream_info(format_.get(), nullptr) < 0 || streamIndex_ < 0 ||
            static_cast<unsigned>(streamIndex_) >= format_->nb_streams)
            throw Error("Cannot read the pictures of " + path_);
        stream_ = format_->streams[streamIndex_];
        for (unsigned i = 0; i < format_->nb_streams; ++i)
            if (static_cast<int>(i) != streamIndex_)
                format_->streams[i]->discard = AVDISCARD_ALL;
        fileStart_ = format_->start_time != AV_NOPTS_VALUE
                         ? static_cast<double>(format_->start_time) / AV_TIME_BASE
                         : 0.0;
        firstSeconds_ = stream_->start_time != AV_NOPTS_VALUE ? SecondsOf(stream_->start_time) : 0.0;
    }

    double SecondsOf(std::int64_t timestamp) const {
        return static_cast<double>(timestamp) * av_q2d(stream_->time_base) - fileStart_;
    }

    // Decoding starts again where the file now stands.
    void Restart() {
        if (codec_)
            avcodec_flush_buffers(codec_.get());
        draining_ = false;
        ended_ = false;
        pending_.reset();
    }

    bool Decode(Picture& picture) {
        for (;;) {
            const int received = avcodec_receive_frame(codec_.get(), frame_.get());
            if (received == 0) {
                const std::int64_t timestamp = frame_->best_effort_timestamp;
                const bool timed = timestamp != AV_NOPTS_VALUE;
                if (timed) {
                    picture.seconds = SecondsOf(timestamp);
                    picture.thumbnail = Thumbnail();
                }
                av_frame_unref(frame_.get());
                if (timed)
                    return true;
                continue;
            }
            if (received == AVERROR_EOF || ended_)
                return false;
            if (received != AVERROR(EAGAIN))
                throw Error("Cannot decode the pictures");
            Feed();
        }
    }

    // Hands the decoder the stream's next packet, or the end.
    void Feed() {
        while (!draining_) {
            const int read = av_read_frame(format_.get(), packet_.get());
            if (read < 0) {
                draining_ = true;
                avcodec_send_packet(codec_.get(), nullptr);
                return;
            }
            const bool ours = packet_->stream_index == streamIndex_;
            // A damaged packet is skipped, as players skip it.
            if (ours)
                avcodec_send_packet(codec_.get(), packet_.get());
            av_packet_unref(packet_.get());
            if (ours)
                return;
        }
        ended_ = true;
    }

    LumaThumbnail Thumbnail() {
        const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame_->format));
        const bool brightnessFirst =
            format &&
            !(format->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL |
                               AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_BE)) &&
            format->comp[0].plane == 0 && format->comp[0].depth == 8 && format->comp[0].step == 1 &&
            format->comp[0].offset == 0 && format->comp[0].shift == 0;
        if (brightnessFirst)
            return LumaThumbnail::Of(frame_->data[0], frame_->linesize[0], frame_->width, frame_->height);
        const int width = std::min(frame_->width, kScaledWidth);
        const int height = std::max(1, frame_->height * width / std::max(1, frame_->width));
        scaler_.reset(sws_getCachedContext(scaler_.release(), frame_->width, frame_->height,
                                           static_cast<AVPixelFormat>(frame_->format), width, height,
                                           AV_PIX_FMT_GRAY8, SWS_AREA, nullptr, nullptr, nullptr));
        if (!scaler_)
            throw Error("Cannot read the pictures' brightness");
        gray_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        std::uint8_t* planes[4] = {gray_.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {width, 0, 0, 0};
        if (sws_scale(scaler_.get(), frame_->data, frame_->linesize, 0, frame_->height, planes, strides) < 0)
            throw Error("Cannot read the pictures' brightness");
        return LumaThumbnail::Of(gray_.data(), width, width, height);
    }

    const std::string path_;
    const int streamIndex_;
    const std::stop_token stop_;
    FormatHandle format_;
    AVStream* stream_ = nullptr;
    CodecHandle codec_;
    PacketHandle packet_;
    FrameHandle frame_;
    std::unique_ptr<SwsContext, ScalerFreer> scaler_;
    std::vector<std::uint8_t> gray_;
    double fileStart_ = 0;
    // The stream's first time.
    double firstSeconds_ = 0;
    std::optional<Picture> pending_;
    bool draining_ = false;
    bool ended_ = false;
};

// The picture shown at a time: the one whose time is nearest, when it is nearer than half the way to
// its neighbours; none for a time between pictures.
std::optional<std::size_t> PictureAt(const std::vector<double>& seconds, double time) {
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

CutReader::CutReader(std::string path, int stream, std::vector<double> pictureSeconds, std::vector<bool> read,
                     std::size_t centre, Received received, Failed failed)
    : path_(std::move(path)), stream_(stream), pictureSeconds_(std::move(pictureSeconds)),
      read_(std::move(read)), received_(std::move(received)), failed_(std::move(failed)),
      receiver_(std::make_unique<QObject>()), centre_(centre),
      thread_([this](const std::stop_token& stop) { Read(stop); }) {}

CutReader::~CutReader() = default;

void CutReader::Read(const std::stop_token& stop) {
    // Set before the decoder starts its threads, which take it over.
    YieldToEverythingElse();
    try {
        std::optional<PictureDecoder> decoder;
        ReadingOrder order(pictureSeconds_, ReadingOrder::Moves::Costly);
        // The last picture decoded, which the next run takes up when it follows on.
        std::optional<std::pair<std::size_t, LumaThumbnail>> last;
        while (!stop.stop_requested()) {
            if (const std::size_t centre = centre_; centre != order.Centre())
                order.CentreOn(centre);
            const auto next = order.Next();
            if (!next)
                return;
            const std::size_t first = next->first, end = next->second;
            if (std::all_of(read_.begin() + static_cast<std::ptrdiff_t>(first),
                            read_.begin() + static_cast<std::ptrdiff_t>(end), [](bool read) { return read; }))
                continue;
            if (!decoder)
                decoder.emplace(path_, stream_, stop);
            // A picture's difference needs the picture before it.
            const std::size_t from = first > 0 ? first - 1 : 0;
            if (!last || last->first != from) {
                decoder->SeekBefore(pictureSeconds_[from]);
                last.reset();
            }
            // A picture that no decoded picture matches keeps no difference.
            std::vector<float> differences(end - first, 0.0F);
            Picture picture;
            bool more = true;
            while (!stop.stop_requested() && (more = decoder->Next(picture))) {
                const auto shown = PictureAt(pictureSeconds_, picture.seconds);
                if (!shown || *shown < from || (last && *shown <= last->first))
                    continue;
                if (*shown >= first && *shown < end && last)
                    differences[*shown - first] = picture.thumbnail.DifferenceFrom(last->second);
                last.emplace(*shown, picture.thumbnail);
                if (*shown + 1 >= end)
                    break;
            }
            if (stop.stop_requested())
                return;
            if (!more)
                last.reset();
            QMetaObject::invokeMethod(
                receiver_.get(),
                [this, first, differences = std::move(differences)]() mutable {
                    received_(first, std::move(differences));
                },
                Qt::QueuedConnection);
        }
    } catch (const std::exception& error) {
        QMetaObject::invokeMethod(
            receiver_.get(), [this, reason = std::string(error.what())] { failed_(reason); },
            Qt::QueuedConnection);
    }
}

} // namespace framequill
