/*
 * Wraps one FFmpeg demuxer and decoder for a single stream. The constructor opens the file, checks
 * the stream's type and opens a decoder for it. Receive then reads packets until the decoder gives
 * a frame, sending a null packet to drain it at the end of the file. MoveTo and Reopen move the
 * file and flush the decoder through Restart, and SecondsOf turns the stream's timestamps into
 * seconds from the file's start.
 */
#include "media/StreamDecoding.h"

#include "script/Errors.h"

#include <cmath>

namespace framequill {

StreamDecoding::StreamDecoding(std::string path, int stream, AVMediaType type, std::string what,
                               const std::stop_token& stop, bool moveByPictures,
                               const std::function<void(AVCodecContext&)>& configure)
    : path_(std::move(path)), streamIndex_(stream), what_(std::move(what)), stop_(stop),
      moveByPictures_(moveByPictures) {
    OpenFile();
    const AVCodec* codec = avcodec_find_decoder(stream_->codecpar->codec_id);
    if (!codec || stream_->codecpar->codec_type != type)
        throw Error("Cannot decode the " + what_ + " of " + path_);
    codec_.reset(avcodec_alloc_context3(codec));
    if (!codec_ || avcodec_parameters_to_context(codec_.get(), stream_->codecpar) < 0)
        throw Error("Cannot decode the " + what_ + " of " + path_);
    // The decoder then reports frame timestamps in the stream's time base, the one SecondsOf
    // multiplies by.
    codec_->pkt_timebase = stream_->time_base;
    // Runs before avcodec_open2, so the options it sets take effect.
    if (configure)
        configure(*codec_);
    if (avcodec_open2(codec_.get(), codec, nullptr) < 0)
        throw Error("Cannot decode the " + what_ + " of " + path_);
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!packet_ || !frame_)
        throw Error("Out of memory");
}

void StreamDecoding::OpenFile() {
    AVFormatContext* opened = avformat_alloc_context();
    if (!opened)
        throw Error("Out of memory");
    // FFmpeg polls this callback during blocking I/O, so a requested stop makes those calls fail.
    // The callback holds the address of the member stop_.
    opened->interrupt_callback = {
        [](void* stop) -> int { return static_cast<const std::stop_token*>(stop)->stop_requested(); },
        const_cast<std::stop_token*>(&stop_)};
    // On failure the context is freed.
    if (avformat_open_input(&opened, path_.c_str(), nullptr, nullptr) < 0)
        throw Error("Cannot read the " + what_ + " of " + path_);
    // In Reopen the old context is closed only here, after the new one has opened; stream_ is
    // pointed into the new one below.
    format_.reset(opened);
    if (avformat_find_stream_info(format_.get(), nullptr) < 0 || streamIndex_ < 0 ||
        static_cast<unsigned>(streamIndex_) >= format_->nb_streams)
        throw Error("Cannot read the " + what_ + " of " + path_);
    stream_ = format_->streams[streamIndex_];
    // Moves go by the best video stream when asked and one exists, else by the decoded stream.
    // Both keep being read, and every other stream is discarded.
    const int pictures =
        moveByPictures_ ? av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
    moveStream_ = pictures >= 0 ? pictures : streamIndex_;
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (static_cast<int>(i) != streamIndex_ && static_cast<int>(i) != moveStream_)
            format_->streams[i]->discard = AVDISCARD_ALL;
    // start_time is in AV_TIME_BASE units (microseconds): 1400000 gives 1.4 s, and a stream
    // timestamp at 1.4 s then maps to 0.
    fileStart_ =
        format_->start_time != AV_NOPTS_VALUE ? static_cast<double>(format_->start_time) / AV_TIME_BASE : 0.0;
    firstSeconds_ = stream_->start_time != AV_NOPTS_VALUE ? SecondsOf(stream_->start_time) : 0.0;
}

void StreamDecoding::Reopen() {
    OpenFile();
    Restart();
}

void StreamDecoding::MoveTo(double seconds) {
    Restart();
    const AVStream* by = format_->streams[moveStream_];
    // The time is converted in the moving stream's time base, not stream_'s: 2.5 s with fileStart_
    // 1.4 and base 1/90000 gives 351000. The minimum of INT64_MIN with the timestamp as maximum
    // asks for a landing at or before it.
    const auto timestamp =
        static_cast<std::int64_t>(std::floor((seconds + fileStart_) / av_q2d(by->time_base)));
    if (avformat_seek_file(format_.get(), moveStream_, INT64_MIN, timestamp, timestamp, 0) < 0)
        throw Error("Cannot move in the " + what_);
}

void StreamDecoding::Restart() {
    if (codec_)
        avcodec_flush_buffers(codec_.get());
    draining_ = false;
    ended_ = false;
}

double StreamDecoding::SecondsOf(std::int64_t timestamp) const {
    return static_cast<double>(timestamp) * av_q2d(stream_->time_base) - fileStart_;
}

bool StreamDecoding::Receive(const std::function<bool(const AVPacket&)>& wanted) {
    for (;;) {
        const int received = avcodec_receive_frame(codec_.get(), frame_.get());
        if (received == 0)
            return true;
        // ended_ means the decoder was drained and still wants input; returning here keeps it from
        // looping forever.
        if (received == AVERROR_EOF || ended_)
            return false;
        if (received != AVERROR(EAGAIN))
            throw Error("Cannot decode the " + what_);
        // The stream's next packet, or the end.
        for (bool fed = false; !fed;) {
            if (draining_) {
                ended_ = true;
                break;
            }
            // Any read failure, a stop included, counts as the end: the null packet starts the
            // drain.
            if (av_read_frame(format_.get(), packet_.get()) < 0) {
                draining_ = true;
                avcodec_send_packet(codec_.get(), nullptr);
                break;
            }
            // Packets of the moving stream, or packets refused by wanted, are dropped. The result
            // of avcodec_send_packet is not checked, which is how a damaged packet gets skipped.
            fed = packet_->stream_index == streamIndex_ && (!wanted || wanted(*packet_));
            if (fed)
                avcodec_send_packet(codec_.get(), packet_.get());
            av_packet_unref(packet_.get());
        }
    }
}

} // namespace framequill
