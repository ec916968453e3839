#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace framequill {

struct FormatCloser {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct CodecFreer {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// One stream of a file opened for decoding, frame by frame, its times counted from the file's start (its
// earliest stream's first time) as players count them. Reading and moving give up at once when the stop
// is requested. Every other stream is left unread, except the one that moves go by, whose packets are read
// and dropped.
class StreamDecoding {
public:
    // type: what the stream must be; what: the stream as the messages name it ("sound"); moveByPictures:
    // moves go by the file's pictures rather than by the stream itself; configure: set on the decoder
    // before it opens. Throws Error with the message for the user when the stream cannot be decoded.
    StreamDecoding(std::string path, int stream, AVMediaType type, std::string what,
                   const std::stop_token& stop, bool moveByPictures,
                   const std::function<void(AVCodecContext&)>& configure = {});
    // FFmpeg is handed this object's own address to ask whether to stop: it stays where it was made.
    StreamDecoding(const StreamDecoding&) = delete;
    StreamDecoding& operator=(const StreamDecoding&) = delete;

    // Opens the file afresh, at its start; the decoder starts again.
    void Reopen();
    // Moves the file to the last place its demuxer finds at or before a time (for some containers after
    // it); the decoder starts again.
    void MoveTo(double seconds);
    // The decoder starts again where the file now stands.
    void Restart();

    // Decodes the next frame into Frame(), fed with the stream's packets that `wanted` takes (all when it is
    // empty); false at the end of the stream. A damaged packet is skipped, as players skip it.
    bool Receive(const std::function<bool(const AVPacket&)>& wanted = {});
    AVFrame& Frame() { return *frame_; }

    double SecondsOf(std::int64_t timestamp) const;
    // The stream's first time.
    double FirstSeconds() const { return firstSeconds_; }

private:
    void OpenFile();

    const std::string path_;
    const int streamIndex_;
    const std::string what_;
    const std::stop_token stop_;
    const bool moveByPictures_;
    int moveStream_ = 0;
    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    AVStream* stream_ = nullptr;
    std::unique_ptr<AVCodecContext, CodecFreer> codec_;
    std::unique_ptr<AVPacket, PacketFreer> packet_;
    std::unique_ptr<AVFrame, FrameFreer> frame_;
    double fileStart_ = 0;
    double firstSeconds_ = 0;
    bool draining_ = false;
    bool ended_ = false;
};

} // namespace framequill
