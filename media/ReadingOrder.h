#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace framequill {

// Which pictures to read next: about 30 seconds either side of the picture on screen first, ten seconds
// at a time and nearest first, then outward from there, a minute at a time on alternate sides (read forward,
// so that a minute costs one seek). Moving the centre starts the order again from there; what is read stays
// read.
class ReadingOrder {
public:
    // For a stream where every move costs a stretch of decoding, the nearest chunks are read in two
    // forward runs instead: from ten seconds before the centre to thirty after it, then the thirty
    // seconds before.
    enum class Moves { Cheap, Costly };

    explicit ReadingOrder(std::span<const double> pictureSeconds, Moves moves = Moves::Cheap);

    void CentreOn(std::size_t picture);
    std::size_t Centre() const { return centre_; }
    // The next run of unread pictures [first, end), now counted as read; none when everything is.
    std::optional<std::pair<std::size_t, std::size_t>> Next();

private:
    // Chunks [first, end) in the order they are read.
    std::vector<std::pair<std::size_t, std::size_t>> order_;
    std::size_t nextInOrder_ = 0;
    // The first picture of every chunk, and the end of the last.
    std::vector<std::size_t> chunkStarts_;
    std::vector<bool> chunkRead_;
    std::size_t centre_ = 0;
    Moves moves_;
};

} // namespace framequill
