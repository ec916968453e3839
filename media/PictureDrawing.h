#pragma once

#include "media/PictureDecoding.h"
#include "media/PictureFit.h"

#include <memory>
#include <utility>

namespace framequill {

struct DrawnPicture;

// The colour matrix mpv reads a picture's samples with: the one the stream names, else by its size,
// high definition's from 1280 wide or 577 high on.
//   unnamed, 1280x720 -> BT.709; unnamed, 720x576 -> BT.601; BT.2020 -> BT.2020.
int ColourMatrixOf(AVColorSpace matrix, int width, int height);

// Where the colour samples lie between the brightness samples, in 256ths of a pixel across and down;
// mpv takes them as MPEG-2 places them when the stream does not say.
//   unnamed -> (0, 128): left, halfway down; centre -> (128, 128).
std::pair<int, int> ColourSamplePlace(AVChromaLocation place);

// Draws decoded pictures as mpv draws them: scaled bilinearly, as its GPU output does by default, its
// samples read with the matrix and range mpv reads them with.
class PictureDrawing {
public:
    PictureDrawing(PictureSize picture, PictureSize window)
        : window_(window), drawn_(DrawnInWindow(picture, window)) {}

    std::shared_ptr<const DrawnPicture> Draw(const AVFrame& frame);

private:
    using Scaler = std::unique_ptr<SwsContext, ScalerFreer>;

    static Scaler MakeScaler(const AVFrame& frame, AVPixelFormat from, AVPixelFormat to, PictureSize size,
                             std::pair<int, int> colourPlace);

    // Scalers for the frame's size and kind, made again when they change.
    void Prepare(const AVFrame& frame);

    struct Source {
        int width = 0, height = 0;
        AVPixelFormat format = AV_PIX_FMT_NONE;
        AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
        AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
        AVChromaLocation chroma = AVCHROMA_LOC_UNSPECIFIED;
        friend bool operator==(const Source&, const Source&) = default;
    };

    const PictureSize window_;
    const PictureSize drawn_;
    Source source_;
    // Spreads the colour samples over every pixel before the conversion, when that does not.
    Scaler spread_;
    std::unique_ptr<AVFrame, FrameFreer> spreadFrame_;
    Scaler scaler_;
};

} // namespace framequill
