/*
 * Sizes the window mpv draws into within the display: the whole display through Fill, or a
 * picture's fitted shape through Shape. Shaped tells whether it already has that shape, and
 * PixelsFor gives the screen pixels mpv will draw at.
 */
#include "playback/MpvSurface.h"

#include <algorithm>
#include <cmath>

namespace framequill {

MpvSurface::MpvSurface(QWidget& display) : QWidget(&display), display_(display) {
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Fill();
    show();
}

void MpvSurface::Fill() {
    setGeometry(display_.rect());
}

PictureSize MpvSurface::WindowFor(PictureSize picture) const {
    const PictureSize drawn = FitPicture(picture, {display_.width() - 1, display_.height() - 1});
    // Never less than one unit each way, so even a tiny display still gives a window.
    return {std::max(1, drawn.width), std::max(1, drawn.height)};
}

PictureSize MpvSurface::PixelsFor(PictureSize picture) const {
    const PictureSize window = WindowFor(picture);
    // Rounded to whole pixels: a 640-wide window at a ratio of 1.5 is 960 pixels.
    const double ratio = devicePixelRatioF();
    return {static_cast<int>(std::lround(window.width * ratio)),
            static_cast<int>(std::lround(window.height * ratio))};
}

bool MpvSurface::Shaped(PictureSize picture) const {
    const PictureSize window = WindowFor(picture);
    return size() == QSize(window.width, window.height);
}

void MpvSurface::Shape(PictureSize picture) {
    const PictureSize window = WindowFor(picture);
    setGeometry(0, 0, window.width, window.height);
}

} // namespace framequill
