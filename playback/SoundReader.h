#pragma once

#include "ReaderThread.h"
#include "SoundColumns.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace framequill {

// Reads a file's sound once, in a thread of its own, into the columns of its pictures: the part around
// the picture on screen first (ReadingOrder). Every finished run of columns is handed to the thread that
// made the reader, through its event loop; nothing else crosses. Destroying the reader stops it at once,
// and what it had not handed on yet is dropped.
class SoundReader {
public:
    // The steps of pictures [first, first + steps.size() / kSoundSteps).
    using Received = std::function<void(std::size_t first, std::vector<SoundExtent> steps)>;
    // The reading stopped for good: the sound cannot be read, for the reason given.
    using Failed = ReaderThread::Failed;

    // pictureSeconds: every picture's time counted from the file's start, as players count it; stream:
    // the sound's stream. Both handlers run on the thread that made the reader.
    SoundReader(std::string path, int stream, std::vector<double> pictureSeconds, std::size_t centre,
                Received received, Failed failed);
    ~SoundReader();

    // From any thread: the reading goes on around this picture after the run it is on.
    void CentreOn(std::size_t picture) { reading_.CentreOn(picture); }

private:
    void Read(ReaderThread& thread, const std::stop_token& stop);

    const std::string path_;
    const int stream_;
    const std::vector<double> pictureSeconds_;
    Received received_;
    // Last, so that it stops before anything it uses goes.
    ReaderThread reading_;
};

} // namespace framequill
