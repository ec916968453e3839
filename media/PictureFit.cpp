/*
 * Sizes pictures for windows. FitPicture and OpeningPictureSize choose a window size by rounding
 * to the nearest pixel, while DrawnInWindow repeats mpv's truncating single-precision arithmetic
 * for where the picture lands inside a given window.
 */
#include "media/PictureFit.h"

#include <algorithm>
#include <cmath>

namespace framequill {
namespace {

int Scaled(int length, double factor) {
    // Rounded, and never below one pixel.
    return std::max(1, static_cast<int>(std::lround(length * factor)));
}

} // namespace

PictureSize FitPicture(PictureSize picture, PictureSize box) {
    if (picture.width <= 0 || picture.height <= 0 || box.width <= 0 || box.height <= 0)
        return {};
    const double aspect = static_cast<double>(picture.width) / picture.height;
    const PictureSize byWidth{box.width, Scaled(box.width, 1 / aspect)};
    const PictureSize byHeight{Scaled(box.height, aspect), box.height};
    const bool widthFits = byWidth.height <= box.height;
    const bool heightFits = byHeight.width <= box.width;
    // Of the two that fit, the larger: a size given by this function then comes back unchanged.
    const auto area = [](PictureSize size) {
        return static_cast<long long>(size.width) * size.height;
    };
    if (widthFits && (!heightFits || area(byWidth) >= area(byHeight)))
        return byWidth;
    if (heightFits)
        return byHeight;
    // Reached only when rounding carries both candidates past the box: the sides are then cut, not
    // rounded, and kept at least 1.
    const double factor = std::min(static_cast<double>(box.width) / picture.width,
                                   static_cast<double>(box.height) / picture.height);
    return {std::max(1, static_cast<int>(picture.width * factor)),
            std::max(1, static_cast<int>(picture.height * factor))};
}

PictureSize OpeningPictureSize(PictureSize picture, PictureSize largest) {
    if (picture.width <= largest.width && picture.height <= largest.height)
        return picture;
    const PictureSize fitted = FitPicture(picture, largest);
    // A picture already narrower than 208 keeps its own width. 1920x1080 in 300x100 fits as
    // 178x100, which is under 208, so it becomes 208x117.
    const int narrowest = std::min(picture.width, kNarrowestScaledPicture);
    if (fitted.width >= narrowest)
        return fitted;
    return {narrowest, Scaled(narrowest, static_cast<double>(picture.height) / picture.width)};
}

PictureSize DrawnInWindow(PictureSize picture, PictureSize window) {
    if (picture.width <= 0 || picture.height <= 0)
        return {};
    int width = window.width;
    int height = static_cast<int>(static_cast<float>(window.width) / static_cast<float>(picture.width) *
                                  static_cast<float>(picture.height));
    // 320x240 in 700x480: height 525 overflows, so width 480/240*320 = 640 gives 640x480. A
    // width-bound height below the picture's own also tries the height-bound width.
    if (height > window.height || height < picture.height) {
        const int narrower =
            static_cast<int>(static_cast<float>(window.height) / static_cast<float>(picture.height) *
                             static_cast<float>(picture.width));
        if (narrower <= window.width) {
            height = window.height;
            width = narrower;
        }
    }
    // Clamped for when the height-bound width did not fit and the width-bound height overflows.
    return {std::min(width, window.width), std::min(height, window.height)};
}

} // namespace framequill
