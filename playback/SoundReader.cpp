#include "SoundReader.h"

#include "LibavHandles.h"
#include "script/Errors.h"

#include <QMetaObject>
#include <QObject>

extern "C" {
#include <libswresample/swresample.h>
}

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <optional>

namespace framequill {
namespace {

struct ResamplerFreer {
    void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};

// A decoded block: interleaved float samples, the first at `seconds`.
struct Block {
    double seconds = 0;
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;

    double EndSeconds() const {
        return seconds + static_cast<double>(samples.size() / static_cast<std::size_t>(channels)) / rate;
    }
};

// One sound stream of a file, decoded block by block to float samples, its times counted from the file's
// start (its earliest stream's first time) as players count them.
class Decoder {
public:
    // Reading and seeking give up at once when the stop is requested.
    Decoder(const std::string& path, int stream, const std::stop_token& stop)
        : path_(path), streamIndex_(stream), stop_(stop) {
        OpenFile();
        const AVCodec* codec = avcodec_find_decoder(stream_->codecpar->codec_id);
        if (!codec || stream_->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            throw Error("Cannot decode the sound of " + path);
        codec_.reset(avcodec_alloc_context3(codec));
        if (!codec_ || avcodec_parameters_to_context(codec_.get(), stream_->codecpar) < 0)
            throw Error("Cannot decode the sound of " + path);
        codec_->pkt_timebase = stream_->time_base;
        if (avcodec_open2(codec_.get(), codec, nullptr) < 0)
            throw Error("Cannot decode the sound of " + path);
        packet_.reset(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        if (!packet_ || !frame_)
            throw Error("Out of memory");
    }

    ~Decoder() { av_channel_layout_uninit(&resampledLayout_); }

    // Makes the next block one that starts at or before the given time, or the stream's first. Every move
    // opens the file afresh: a demuxer indexes every packet of the sound it reads, and reading in the
    // middle of that index moves the rest of it each time (a two-hour Matroska file read from its middle
    // outward took 1.5 times as long). Demuxers of some containers land after the time sought, so a
    // landing too late is tried again from further back; near the start the file is read from its
    // beginning.
    void SeekBefore(double seconds) {
        for (double back = 0.5;; back *= 4) {
            OpenFile();
            Restart();
            const double target = seconds - back;
            if (target <= firstSeconds_)
                return;
            const AVStream* by = format_->streams[seekStream_];
            const auto timestamp =
                static_cast<std::int64_t>(std::floor((target + fileStart_) / av_q2d(by->time_base)));
            if (avformat_seek_file(format_.get(), seekStream_, INT64_MIN, timestamp, timestamp, 0) < 0)
                throw Error("Cannot move in the sound");
            // A little before, for decoders that build each block on the one before.
            decodeFrom_ = target - 0.2;
            Block first;
            if (!Decode(first))
                return;
            pending_ = std::move(first);
            if (pending_->seconds <= seconds)
                return;
        }
    }

    // False at the end of the stream.
    bool Next(Block& block) {
        if (pending_) {
            block = std::move(*pending_);
            pending_.reset();
            return true;
        }
        return Decode(block);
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
            throw Error("Cannot read the sound of " + path_);
        format_.reset(opened);
        if (avformat_find_stream_info(format_.get(), nullptr) < 0 || streamIndex_ < 0 ||
            static_cast<unsigned>(streamIndex_) >= format_->nb_streams)
            throw Error("Cannot read the sound of " + path_);
        stream_ = format_->streams[streamIndex_];
        // Moves go by the pictures: a Matroska file's cues often list only the pictures, and the sound's own
        // index holds only what has been read, so that a move past it reads the whole file up to the place.
        // The pictures' packets are read too (a transport stream finds a place by their times), and
        // dropped; every other stream is left unread.
        const int pictures = av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        seekStream_ = pictures >= 0 ? pictures : streamIndex_;
        for (unsigned i = 0; i < format_->nb_streams; ++i)
            if (static_cast<int>(i) != streamIndex_ && static_cast<int>(i) != seekStream_)
                format_->streams[i]->discard = AVDISCARD_ALL;
        fileStart_ = format_->start_time != AV_NOPTS_VALUE
                         ? static_cast<double>(format_->start_time) / AV_TIME_BASE
                         : 0.0;
        firstSeconds_ = stream_->start_time != AV_NOPTS_VALUE ? SecondsOf(stream_->start_time) : 0.0;
    }

    // Decoding starts again where the file now stands.
    void Restart() {
        if (codec_)
            avcodec_flush_buffers(codec_.get());
        ended_ = false;
        draining_ = false;
        nextSeconds_.reset();
        pending_.reset();
        decodeFrom_ = -std::numeric_limits<double>::infinity();
    }

    double SecondsOf(std::int64_t timestamp) const {
        return static_cast<double>(timestamp) * av_q2d(stream_->time_base) - fileStart_;
    }

    bool Decode(Block& block) {
        for (;;) {
            const int received = avcodec_receive_frame(codec_.get(), frame_.get());
            if (received == 0) {
                Convert(block);
                av_frame_unref(frame_.get());
                if (block.samples.empty())
                    continue;
                return true;
            }
            if (received == AVERROR_EOF || ended_)
                return false;
            if (received != AVERROR(EAGAIN))
                throw Error("Cannot decode the sound");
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
            // Packets that end well before the place moved to are not decoded: a move lands on the
            // keyframe of the pictures before it, seconds early.
            const bool ours = packet_->stream_index == streamIndex_ &&
                              (packet_->pts == AV_NOPTS_VALUE ||
                               SecondsOf(packet_->pts + packet_->duration) >= decodeFrom_);
            // A damaged packet is skipped, as players skip it.
            if (ours)
                avcodec_send_packet(codec_.get(), packet_.get());
            av_packet_unref(packet_.get());
            if (ours)
                return;
        }
        ended_ = true;
    }

    void Convert(Block& block) {
        const int channels = frame_->ch_layout.nb_channels;
        if (channels <= 0 || frame_->sample_rate <= 0 || frame_->nb_samples <= 0) {
            block.samples.clear();
            return;
        }
        if (!resampler_ || frame_->format != resampledFormat_ ||
            av_channel_layout_compare(&frame_->ch_layout, &resampledLayout_) != 0 ||
            frame_->sample_rate != resampledRate_) {
            SwrContext* made = nullptr;
            if (swr_alloc_set_opts2(&made, &frame_->ch_layout, AV_SAMPLE_FMT_FLT, frame_->sample_rate,
                                    &frame_->ch_layout, static_cast<AVSampleFormat>(frame_->format),
                                    frame_->sample_rate, 0, nullptr) < 0 ||
                swr_init(made) < 0) {
                swr_free(&made);
                throw Error("Cannot convert the sound");
            }
            resampler_.reset(made);
            resampledFormat_ = frame_->format;
            av_channel_layout_uninit(&resampledLayout_);
            av_channel_layout_copy(&resampledLayout_, &frame_->ch_layout);
            resampledRate_ = frame_->sample_rate;
        }
        block.rate = frame_->sample_rate;
        block.channels = channels;
        block.samples.resize(static_cast<std::size_t>(frame_->nb_samples) *
                             static_cast<std::size_t>(channels));
        auto* out = reinterpret_cast<std::uint8_t*>(block.samples.data());
        const int converted =
            swr_convert(resampler_.get(), &out, frame_->nb_samples,
                        const_cast<const std::uint8_t**>(frame_->extended_data), frame_->nb_samples);
        if (converted < 0)
            throw Error("Cannot convert the sound");
        block.samples.resize(static_cast<std::size_t>(converted) * static_cast<std::size_t>(channels));
        // A block without a time follows the one before.
        const std::int64_t timestamp = frame_->best_effort_timestamp;
        block.seconds =
            timestamp != AV_NOPTS_VALUE ? SecondsOf(timestamp) : nextSeconds_.value_or(firstSeconds_);
        nextSeconds_ = block.EndSeconds();
    }

    const std::string path_;
    const int streamIndex_;
    const std::stop_token stop_;
    int seekStream_ = 0;
    FormatHandle format_;
    AVStream* stream_ = nullptr;
    CodecHandle codec_;
    PacketHandle packet_;
    FrameHandle frame_;
    std::unique_ptr<SwrContext, ResamplerFreer> resampler_;
    int resampledFormat_ = -1;
    AVChannelLayout resampledLayout_{};
    int resampledRate_ = 0;
    double fileStart_ = 0;
    // The stream's first time.
    double firstSeconds_ = 0;
    std::optional<double> nextSeconds_;
    double decodeFrom_ = -std::numeric_limits<double>::infinity();
    std::optional<Block> pending_;
    bool draining_ = false;
    bool ended_ = false;
};

} // namespace

SoundReader::SoundReader(std::string path, int stream, std::vector<double> pictureSeconds, std::size_t centre,
                         Received received, Failed failed)
    : path_(std::move(path)), stream_(stream), pictureSeconds_(std::move(pictureSeconds)),
      received_(std::move(received)), failed_(std::move(failed)), receiver_(std::make_unique<QObject>()),
      centre_(centre), thread_([this](const std::stop_token& stop) { Read(stop); }) {}

SoundReader::~SoundReader() = default;

void SoundReader::Read(const std::stop_token& stop) {
    // Playing the video comes first.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    try {
        Decoder decoder(path_, stream_, stop);
        ReadingOrder order(pictureSeconds_);
        // The block that reached past the last run: the next run takes it up when it follows on.
        std::optional<Block> carried;
        std::size_t followingPicture = pictureSeconds_.size() + 1;
        while (!stop.stop_requested()) {
            if (const std::size_t centre = centre_; centre != order.Centre())
                order.CentreOn(centre);
            const auto next = order.Next();
            if (!next)
                return;
            ColumnRun run(pictureSeconds_, next->first, next->second);
            if (next->first == followingPicture && carried) {
                run.Add(carried->seconds, carried->rate, carried->channels, carried->samples);
            } else {
                decoder.SeekBefore(run.StartSeconds());
                carried.reset();
            }
            Block block;
            while (!(carried && carried->EndSeconds() >= run.EndSeconds()) && !stop.stop_requested()) {
                if (!decoder.Next(block)) {
                    carried.reset();
                    break;
                }
                run.Add(block.seconds, block.rate, block.channels, block.samples);
                carried = std::move(block);
            }
            if (stop.stop_requested())
                return;
            followingPicture = carried ? next->second : pictureSeconds_.size() + 1;
            QMetaObject::invokeMethod(
                receiver_.get(),
                [this, first = run.First(), steps = run.Steps()]() mutable {
                    received_(first, std::move(steps));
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
