/*
 * Checks how PictureDrawing reads colour. ColourMatrixOf picks a matrix from the stream's colour
 * space, or from the picture size when none is named. ColourSamplePlace turns a chroma location
 * into a pair of offsets. The second test draws a flat-coloured 32x16 YUV 4:2:0 frame into a 20x8
 * result and compares one pixel inside the picture and one beside it.
 */
#include "media/PictureDrawing.h"
#include "media/PictureCache.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <memory>

namespace framequill {
namespace {

// The colour matrix and the colour samples' place mpv reads a picture with, where the stream names them
// and where it does not.
TEST(PictureDrawing, SamplesAreReadAsMpvReadsThem) {
    // With no matrix named, size decides: 1024x576 reads as BT.601, but 720x577, one row taller,
    // reads as BT.709.
    const struct {
        AVColorSpace matrix;
        int width, height;
        int expected;
    } matrices[] = {
        {AVCOL_SPC_UNSPECIFIED, 1280, 720, SWS_CS_ITU709}, {AVCOL_SPC_UNSPECIFIED, 1024, 576, SWS_CS_ITU601},
        {AVCOL_SPC_UNSPECIFIED, 720, 577, SWS_CS_ITU709},  {AVCOL_SPC_BT709, 640, 480, SWS_CS_ITU709},
        {AVCOL_SPC_SMPTE170M, 1920, 1080, SWS_CS_ITU601},  {AVCOL_SPC_BT2020_NCL, 3840, 2160, SWS_CS_BT2020},
    };
    for (const auto& c : matrices)
        EXPECT_EQ(ColourMatrixOf(c.matrix, c.width, c.height), c.expected) << c.width << "x" << c.height;
    // Unspecified and left-sited chroma give the same pair, (0, 128).
    EXPECT_EQ(ColourSamplePlace(AVCHROMA_LOC_UNSPECIFIED), std::pair(0, 128));
    EXPECT_EQ(ColourSamplePlace(AVCHROMA_LOC_LEFT), std::pair(0, 128));
    EXPECT_EQ(ColourSamplePlace(AVCHROMA_LOC_CENTER), std::pair(128, 128));
    EXPECT_EQ(ColourSamplePlace(AVCHROMA_LOC_TOPLEFT), std::pair(0, 0));
}

// One colour over a whole picture, drawn at half its size: the pixels are that colour as the matrix the
// stream names reads it, and a picture narrower than the window leaves black beside it.
TEST(PictureDrawing, AColourIsDrawnAsItsMatrixReadsIt) {
    const auto frameOf = [](int y, int u, int v, AVColorSpace matrix) {
        // av_frame_free takes the pointer's address, so the deleter is given the lambda's own copy
        // of it.
        std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                           [](AVFrame* made) { av_frame_free(&made); });
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = 32;
        frame->height = 16;
        frame->colorspace = matrix;
        // Limited range puts luma black at 16 and white at 235, as the white and black cases use.
        frame->color_range = AVCOL_RANGE_MPEG;
        // Rows may be padded, so every fill below steps by linesize rather than by width.
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            throw std::bad_alloc();
        for (int row = 0; row < 16; ++row)
            std::fill_n(frame->data[0] + row * frame->linesize[0], 32, y);
        // In 4:2:0 the two colour planes are half size both ways: 16x8.
        for (int row = 0; row < 8; ++row) {
            std::fill_n(frame->data[1] + row * frame->linesize[1], 16, u);
            std::fill_n(frame->data[2] + row * frame->linesize[2], 16, v);
        }
        return frame;
    };
    const struct {
        const char* what;
        int y, u, v;
        AVColorSpace matrix;
        std::uint32_t pixel;
    } cases[] = {
        {"white", 235, 128, 128, AVCOL_SPC_BT709, 0xffffffffu},
        {"black", 16, 128, 128, AVCOL_SPC_BT709, 0xff000000u},
        {"BT.601 red", 81, 90, 240, AVCOL_SPC_SMPTE170M, 0xffff0000u},
        {"BT.709 red", 63, 102, 240, AVCOL_SPC_BT709, 0xffff0000u},
    };
    for (const auto& c : cases) {
        PictureDrawing drawing({32, 16}, {20, 8});
        const auto drawn = drawing.Draw(*frameOf(c.y, c.u, c.v, c.matrix));
        ASSERT_EQ(drawn->size, (PictureSize{20, 8})) << c.what;
        // Each of the four bytes may differ by at most 3.
        const auto near = [](std::uint32_t a, std::uint32_t b) {
            for (int shift : {0, 8, 16, 24})
                if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) >
                    3)
                    return false;
            return true;
        };
        // Index 20 * 4 + 2 is row 4, column 2 of the 20-wide result, within the 16-wide picture.
        EXPECT_TRUE(near(drawn->pixels[20 * 4 + 2], c.pixel))
            << c.what << ": " << std::hex << drawn->pixels[20 * 4 + 2];
        // Column 19 lies beside the half-size picture, so it must be opaque black.
        EXPECT_EQ(drawn->pixels[20 * 4 + 19], 0xff000000u) << c.what << ": black beside the picture";
    }
}

} // namespace
} // namespace framequill
