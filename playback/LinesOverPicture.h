#pragma once

#include "media/PictureFit.h"
#include "media/StreamDecoding.h"

#include <QImage>

#include <memory>
#include <string>
#include <vector>

struct ass_library;
struct ass_renderer;

namespace framequill {

// Draws frame-numbered subtitle lines over a picture the way mpv draws them over the same picture in a
// window of the same size: each line read by FFmpeg's own reader of such files, as mpv reads it, and laid
// out by libass in the lines' look that mpv is told too (LinesLook: sans-serif 55 of 720 high, white with
// a black border of 3, centred at the bottom, 22 above it), scaled as mpv scales them in its window.
class LinesOverPicture {
public:
    LinesOverPicture();
    ~LinesOverPicture();
    LinesOverPicture(const LinesOverPicture&) = delete;
    LinesOverPicture& operator=(const LinesOverPicture&) = delete;

    // lines: whole lines of the file ("{12}{40}text"), in the order players stack them; drawn: the part of
    // the window the picture covers, from its top-left corner.
    void Draw(QImage& window, PictureSize drawn, const std::vector<std::string>& lines);

private:
    struct LibraryFreer {
        void operator()(ass_library* library) const;
    };
    struct RendererFreer {
        void operator()(ass_renderer* renderer) const;
    };

    std::unique_ptr<ass_library, LibraryFreer> library_;
    std::unique_ptr<ass_renderer, RendererFreer> renderer_;
    std::unique_ptr<AVCodecContext, CodecFreer> reader_;
};

} // namespace framequill
