/*
 * Turns decoded frames into window-sized 32-bit pixel buffers with libswscale. ColourMatrixOf and
 * ColourSamplePlace map the stream's colour tags to swscale's terms. Prepare builds the scalers
 * and rebuilds them only when the frame's size, format, matrix, range or chroma place changes.
 * Draw runs them, through a full-chroma frame when needed, into a black buffer the size of the
 * whole window.
 */
#include "media/PictureDrawing.h"

#include "media/PictureCache.h"
#include "script/Errors.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace framequill {

int ColourMatrixOf(AVColorSpace matrix, int width, int height) {
    switch (matrix) {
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
        // An unnamed 1024x768 picture reads as BT.709 because it is taller than 576.
        return width >= 1280 || height > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

std::pair<int, int> ColourSamplePlace(AVChromaLocation place) {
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

PictureDrawing::Scaler PictureDrawing::MakeScaler(const AVFrame& frame, AVPixelFormat from, AVPixelFormat to,
                                                  PictureSize size, std::pair<int, int> colourPlace) {
    // Options are set one by one so the chroma sample position goes in with the sizes and formats.
    // Any failure throws, and the context is freed.
    Scaler scaler(sws_alloc_context());
    if (!scaler)
        throw Error("Out of memory");
    const auto [across, down] = colourPlace;
    SwsContext* made = scaler.get();
    if (av_opt_set_int(made, "srcw", frame.width, 0) < 0 ||
        av_opt_set_int(made, "srch", frame.height, 0) < 0 ||
        av_opt_set_int(made, "src_format", from, 0) < 0 || av_opt_set_int(made, "dstw", size.width, 0) < 0 ||
        av_opt_set_int(made, "dsth", size.height, 0) < 0 || av_opt_set_int(made, "dst_format", to, 0) < 0 ||
        av_opt_set_int(made, "sws_flags",
                       SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP, 0) < 0 ||
        av_opt_set_int(made, "src_h_chr_pos", across, 0) < 0 ||
        av_opt_set_int(made, "src_v_chr_pos", down, 0) < 0 || sws_init_context(made, nullptr, nullptr) < 0)
        throw Error("Cannot draw the video's pictures");
    return scaler;
}

void PictureDrawing::Prepare(const AVFrame& frame) {
    const auto format = static_cast<AVPixelFormat>(frame.format);
    const Source source{frame.width,      frame.height,      format,
                        frame.colorspace, frame.color_range, frame.chroma_location};
    // Same kind of frame as before: the scalers are reused.
    if (scaler_ && source == source_)
        return;
    // Dropped before rebuilding, so a throw below leaves scaler_ empty and the next Draw builds
    // again rather than reusing stale scalers.
    scaler_.reset();
    spread_.reset();
    spreadFrame_.reset();
    const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(format);
    // A format without a descriptor is taken as not YUV and gets no colour matrix.
    const bool yuv = description && !(description->flags & AV_PIX_FMT_FLAG_RGB);
    // At the picture's own size FFmpeg's scaler converts without spreading the colour samples over the
    // pixels between them, where mpv interpolates: they are spread first, at the full resolution.
    AVPixelFormat from = format;
    // Only subsampled YUV drawn at its own size. A 4:2:0 1280x720 frame drawn at 1280x720 goes
    // first to 4:4:4 at 1280x720, 16-bit when its samples are deeper than 8, then to BGRA.
    if (yuv && (description->log2_chroma_w || description->log2_chroma_h) && frame.width == drawn_.width &&
        frame.height == drawn_.height) {
        from = description->comp[0].depth > 8 ? AV_PIX_FMT_YUV444P16 : AV_PIX_FMT_YUV444P;
        spread_ = MakeScaler(frame, format, from, drawn_, ColourSamplePlace(frame.chroma_location));
        spreadFrame_.reset(av_frame_alloc());
        if (!spreadFrame_)
            throw Error("Out of memory");
        spreadFrame_->format = from;
        spreadFrame_->width = frame.width;
        spreadFrame_->height = frame.height;
        // The intermediate buffer is made once per kind of frame and reused by each Draw.
        if (av_frame_get_buffer(spreadFrame_.get(), 0) < 0)
            throw Error("Out of memory");
    }
    // Spread, every pixel has its colour samples on it.
    scaler_ = MakeScaler(frame, from, AV_PIX_FMT_BGRA, drawn_,
                         spread_ ? std::pair{0, 0} : ColourSamplePlace(frame.chroma_location));
    if (yuv) {
        // An unspecified range reads as limited. The output is full range, with brightness 0 and
        // contrast and saturation 1<<16, which is 1.0 in 16.16 fixed point.
        const int fullRange = frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        sws_setColorspaceDetails(
            scaler_.get(), sws_getCoefficients(ColourMatrixOf(frame.colorspace, frame.width, frame.height)),
            fullRange, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    }
    source_ = source;
}

std::shared_ptr<const DrawnPicture> PictureDrawing::Draw(const AVFrame& frame) {
    Prepare(frame);
    const AVFrame* source = &frame;
    if (spread_) {
        if (sws_scale(spread_.get(), frame.data, frame.linesize, 0, frame.height, spreadFrame_->data,
                      spreadFrame_->linesize) < 0)
            throw Error("Cannot draw the video's pictures");
        source = spreadFrame_.get();
    }
    // The buffer covers the whole window in opaque black. The scaler fills only drawn_ from the
    // top-left, with rows window_.width*4 bytes apart, so the rest stays black. BGRA bytes read as
    // 0xAARRGGBB on a little-endian machine.
    auto drawn = std::make_shared<DrawnPicture>();
    drawn->size = window_;
    drawn->pixels.assign(static_cast<std::size_t>(window_.width) * static_cast<std::size_t>(window_.height),
                         0xff000000u);
    std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(drawn->pixels.data()), nullptr, nullptr,
                               nullptr};
    const int strides[4] = {window_.width * 4, 0, 0, 0};
    // The source rows are the frame's height, the same for the spread frame.
    if (sws_scale(scaler_.get(), source->data, source->linesize, 0, frame.height, planes, strides) < 0)
        throw Error("Cannot draw the video's pictures");
    return drawn;
}

} // namespace framequill
