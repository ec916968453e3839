#pragma once

#include "media/OpenedVideo.h"
#include "media/ReaderThread.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace framequill {

// Reads how much each picture of a video differs from the one before it, in a thread of its own that
// yields to everything else: the pictures around the picture on screen first, in the sound's order
// (ReadingOrder), skipping what was read before. Every finished run is handed to the thread that made the
// reader, through its event loop; nothing else crosses. Destroying the reader stops it at once.
class CutReader {
public:
    // The differences of pictures [first, first + differences.size()).
    using Received = std::function<void(std::size_t first, std::vector<float> differences)>;
    // The reading stopped for good, for the reason given.
    using Failed = ReaderThread::Failed;

    // video: one with pictures, whose picture stream is read; read: the pictures whose differences are
    // known already. Both handlers run on the thread that made the reader.
    CutReader(std::shared_ptr<const OpenedVideo> video, std::vector<bool> read, std::size_t centre,
              Received received, Failed failed);
    ~CutReader();

    // From any thread: the reading goes on around this picture after the run it is on.
    void CentreOn(std::size_t picture) { reading_.CentreOn(picture); }

private:
    void Read(ReaderThread& thread, const std::stop_token& stop);

    // Kept while the reader reads: the pictures' times are the video's own, not a copy.
    const std::shared_ptr<const OpenedVideo> video_;
    const std::vector<bool> read_;
    Received received_;
    // Last, so that it stops before anything it uses goes.
    ReaderThread reading_;
};

} // namespace framequill
