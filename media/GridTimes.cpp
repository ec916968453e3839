/*
 * Wraps a FrameGrid's SpanOf, PlaceOf and NumberOfPlace as function objects for the script code;
 * each lambda holds the grid by reference, so the grid must outlive them.
 */
#include "media/GridTimes.h"

#include "media/FrameGrid.h"

namespace framequill {

PictureSpanOf SpansOf(const FrameGrid& grid) {
    return [&grid](std::int32_t frame) {
        const FrameGrid::Span span = grid.SpanOf(frame);
        return PictureSpan{span.previous, span.own};
    };
}

PictureAtFrame PicturesForChecks(const FrameGrid& grid) {
    return [&grid](std::int32_t frame) {
        return PictureAt{grid.PlaceOf(frame), grid.SpanOf(frame).own};
    };
}

FrameOfPicture NumbersOfPlaces(const FrameGrid& grid) {
    return [&grid](std::size_t place) {
        return grid.NumberOfPlace(place);
    };
}

} // namespace framequill
