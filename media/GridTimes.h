#pragma once

#include "script/Retiming.h"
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
// The frame number of each place among the pictures, going on past the last picture, for re-timing.
FrameOfPicture NumbersOfPlaces(const FrameGrid& grid);

} // namespace framequill
