#pragma once

#include <optional>
#include <utility>

namespace framequill {

// What a reader's decoder shares, whatever it decodes (blocks of sound, pictures): moving to a little
// before a place, and the first item decoded there kept for the next read. A demuxer lands on a keyframe
// before the time sought, or for some containers after it: a landing too late is tried again from
// further back, four times as far each time. Item has `seconds`, its time counted from the file's start.
template <typename Item> class DecodingFromPlace {
public:
    // Makes the next item one that starts at or before `seconds`, or the stream's first. moveTo(target)
    // moves the file before a time, or returns false when the target lies at the stream's start, which
    // is then read from its beginning; decode(item) decodes the next item, false at the end.
    template <typename MoveTo, typename Decode>
    void MoveBefore(double seconds, double firstBack, MoveTo moveTo, Decode decode) {
        for (double back = firstBack;; back *= 4) {
            pending_.reset();
            if (!moveTo(seconds - back))
                return;
            Item first;
            if (!decode(first))
                return;
            const bool early = first.seconds <= seconds;
            pending_ = std::move(first);
            if (early)
                return;
        }
    }

    // The item kept at the last move, or else the next decoded; false at the end of the stream.
    template <typename Decode> bool Next(Item& item, Decode decode) {
        if (pending_) {
            item = std::move(*pending_);
            pending_.reset();
            return true;
        }
        return decode(item);
    }

private:
    std::optional<Item> pending_;
};

} // namespace framequill
