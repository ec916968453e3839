#pragma once

#include "script/TimedExport.h"
#include "script/TimingChecks.h"

namespace framequill {

class FrameGrid;

// The grid as the script's exports and checks ask for its pictures; the grid must outlive what is made.
// Where a frame number's picture lies on the players' time line, for writing timed files.
PictureSpanOf SpansOf(const FrameGrid& grid);
// Where the timing checks find a frame number's picture: the picture a line starting there shows on, or
// the end past the last picture, with its time.
PictureAtFrame PicturesForChecks(const FrameGrid& grid);

} // namespace framequill
