#pragma once

#include "media/PictureFit.h"

#include <QWidget>

namespace framequill {

// The window mpv draws into, inside the display: a native window of its own, made once and never moved
// to another parent, since mpv keeps drawing into it. Clicks go through it to the display. mpv fills it
// with the picture, so it takes the picture's shape, drawn as large as the display allows with a pixel
// to spare each way, as the window sized at the open leaves it, so that the open's size holds.
class MpvSurface : public QWidget {
    Q_OBJECT
public:
    explicit MpvSurface(QWidget& display);

    // The whole display, for a medium without a picture.
    void Fill();
    // The size in the screen's pixels, which may be more than the window's units, that mpv draws a
    // picture of that size at.
    PictureSize PixelsFor(PictureSize picture) const;
    // Whether the window has the shape of a picture of that size.
    bool Shaped(PictureSize picture) const;
    void Shape(PictureSize picture);

private:
    PictureSize WindowFor(PictureSize picture) const;

    QWidget& display_;
};

} // namespace framequill
