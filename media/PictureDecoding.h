#pragma once

#include "media/DecodingFromPlace.h"
#include "media/StreamDecoding.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

namespace framequill {

struct ScalerFreer {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};

// One video stream of a file, decoded picture by picture in the order they are shown. What a reader keeps
// of each picture is its own (Picture has `seconds`, its time counted from the file's start, as players
// count it): `take` fills it from the decoded frame, which the next decoding overwrites.
template <typename Picture> class PictureDecoder {
public:
    using Take = std::function<void(const AVFrame& frame, Picture& picture)>;

    // Reading and seeking give up at once when the stop is requested; configure: set on the decoder
    // before it opens.
    PictureDecoder(const std::string& path, int stream, const std::stop_token& stop, Take take,
                   const std::function<void(AVCodecContext&)>& configure = {})
        : input_(path, stream, AVMEDIA_TYPE_VIDEO, "pictures", stop, false, configure),
          take_(std::move(take)) {}

    // Makes the next picture one shown at or before the given time, or the stream's first. A demuxer
    // lands on a keyframe before the time, or for some containers after it: then it is tried again from
    // further back. The pictures just after a keyframe may not be whole, so the landing is a second early.
    void SeekBefore(double seconds) {
        places_.MoveBefore(
            seconds, 1,
            [this](double target) {
                if (target <= input_.FirstSeconds()) {
                    input_.Reopen();
                    return false;
                }
                input_.MoveTo(target);
                return true;
            },
            [this](Picture& picture) { return Decode(picture); });
    }

    // False at the end of the stream.
    bool Next(Picture& picture) {
        return places_.Next(picture, [this](Picture& next) { return Decode(next); });
    }

private:
    // A picture without a time cannot be placed, and is left out.
    bool Decode(Picture& picture) {
        while (input_.Receive()) {
            const std::int64_t timestamp = input_.Frame().best_effort_timestamp;
            if (timestamp == AV_NOPTS_VALUE)
                continue;
            picture.seconds = input_.SecondsOf(timestamp);
            take_(input_.Frame(), picture);
            return true;
        }
        return false;
    }

    StreamDecoding input_;
    Take take_;
    DecodingFromPlace<Picture> places_;
};

// The picture shown at a time: the one whose time is nearest, when it is nearer than half the way to
// its neighbours; none for a time between pictures.
std::optional<std::size_t> ShownPictureAt(std::span<const double> seconds, double time);

// The calling thread takes what the processors leave: playing the video comes first. Set before a decoder
// starts its threads, which take it over.
void YieldToEverythingElse();

} // namespace framequill
