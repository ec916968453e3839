/*
 * Ties each FFmpeg object kind to the FFmpeg call that frees it, so each std::unique_ptr handle
 * below releases its object when the handle is reset or destroyed.
 */
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>

namespace framequill {

// Owners of FFmpeg's objects, each freed the way FFmpeg frees it.
struct FormatCloser {
    // avformat_close_input takes the pointer's address and sets it to null; only the deleter's own
    // copy changes, never the handle's.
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

using FormatHandle = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecHandle = std::unique_ptr<AVCodecContext, CodecFreer>;
using PacketHandle = std::unique_ptr<AVPacket, PacketFreer>;
using FrameHandle = std::unique_ptr<AVFrame, FrameFreer>;

} // namespace framequill
