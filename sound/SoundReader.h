#pragma once

#include "media/OpenedVideo.h"
#include "media/ReaderThread.h"
#include "sound/SoundColumns.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace framequill {

// Reads a file's sound once, in a thread of its own, into the columns of its pictures: the part around
// the picture on screen first (ReadingOrder). Every finished run of columns is handed to the thread that
// made the reader, through its event loop; nothing else crosses. Destroying the reader stops it at once,
// and what it had not handed on yet is dropped.
class SoundReader {
public:
    // The steps of pictures [first, first + steps.size() / kSoundSteps), and their voice band's levels.
    using Received =
        std::function<void(std::size_t first, std::vector<SoundExtent> steps, std::vector<VoiceBand> voice)>;
    // The steps alone, for a reader that only draws.
    using ReceivedSteps = std::function<void(std::size_t first, std::vector<SoundExtent> steps)>;
    // The reading stopped for good: the sound cannot be read, for the reason given.
    using Failed = ReaderThread::Failed;

    // video: one with pictures and sound, whose sound stream is read into its pictures' columns. Both
    // handlers run on the thread that made the reader.
    SoundReader(std::shared_ptr<const OpenedVideo> video, std::size_t centre, Received received,
                Failed failed);
    SoundReader(std::shared_ptr<const OpenedVideo> video, std::size_t centre, ReceivedSteps received,
                Failed failed);
    ~SoundReader();

    // From any thread: the reading goes on around this picture after the run it is on.
    void CentreOn(std::size_t picture) { reading_.CentreOn(picture); }

private:
    void Read(ReaderThread& thread, const std::stop_token& stop);

    // Kept while the reader reads: the pictures' times are the video's own, not a copy.
    const std::shared_ptr<const OpenedVideo> video_;
    Received received_;
    // Last, so that it stops before anything it uses goes.
    ReaderThread reading_;
};

} // namespace framequill
