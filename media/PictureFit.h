#pragma once

namespace framequill {

struct PictureSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// A picture is never drawn narrower than this when it is scaled down to fit the screen (nor wider than
// its own width), even if its window then reaches past the screen's edge: a window this wide still shows
// the player's whole button bar (8 pixels in, 197 wide, inside a one-pixel bevel), and a narrower one would
// cut the buttons off. Where the screen leaves less, the window is docked all the same and reaches past
// the edge.
constexpr int kNarrowestScaledPicture = 208;

// The largest size of the picture's shape inside the box, each side rounded to the nearest pixel. Fitting
// a picture into a size this gave gives that size again, so a window sized to the picture keeps it.
//   1920x1080 into 742x600 -> 742x417     320x240 into 320x240 -> 320x240     320x240 into 641x300 -> 400x300
PictureSize FitPicture(PictureSize picture, PictureSize box);

// The size a picture is drawn at when its video opens: its own when it fits the largest size the screen
// leaves, else scaled down to fit, but not below kNarrowestScaledPicture wide.
PictureSize OpeningPictureSize(PictureSize picture, PictureSize largest);

// The size mpv draws a picture at in a window of the given size, its shape kept, from the window's
// top-left corner: the window's width and the height that keeps the shape, in single precision cut to
// whole pixels as mpv computes them; the window's height and the width that keeps the shape instead when
// that height does not fit or is less than the picture's own, and that width fits. What is left of the
// window stays black.
//   1920x1080 in 742x417 -> 741x417     1920x1080 in 742x418 -> 742x417     320x240 in 640x480 -> 640x480
PictureSize DrawnInWindow(PictureSize picture, PictureSize window);

} // namespace framequill
