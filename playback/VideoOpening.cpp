#include "VideoOpening.h"

#include "MpvSession.h"
#include "PlayerTypes.h"
#include "script/ContentHash.h"
#include "script/StoreFile.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace framequill {
namespace {

constexpr std::chrono::milliseconds kOpenTimeout{20000};

// The rate players read a frame-numbered subtitle file with: the container's rate as mpv reports it.
// Measured: where the container gives none (Matroska without a default duration), mpv reads the lines
// at 24000/1001 a second.
double PlayersRate(const MpvSession& session) {
    if (const auto rate = session.Number("container-fps"); rate && *rate > 0)
        return *rate;
    return 24000.0 / 1001;
}

} // namespace

std::optional<FileIdentity> FileIdentity::Of(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || ::access(path.c_str(), R_OK) != 0)
        return std::nullopt;
    return FileIdentity(path, status, DigestOf(path, status.st_size));
}

std::uint64_t FileIdentity::DigestOf(const std::string& path, off_t size) {
    // The first and last mebibyte, as FFMS2 keys its indexes: a copy of another video with the same
    // size and time differs there, and reading them costs a few milliseconds.
    constexpr off_t kEnd = 1 << 20;
    const StoreOpening opening = OpenStore(path, O_RDONLY);
    if (!opening.file)
        return 0;
    std::string bytes(static_cast<std::size_t>(std::min(size, 2 * kEnd)), '\0');
    const auto read = [&](std::size_t into, std::size_t count, off_t at) {
        const ssize_t got = ::pread(opening.file.Get(), bytes.data() + into, count, at);
        return got < 0 ? 0 : static_cast<std::size_t>(got);
    };
    std::size_t got = read(0, static_cast<std::size_t>(std::min(size, kEnd)), 0);
    if (size > kEnd) {
        const off_t tail = std::min(size - kEnd, kEnd);
        got += read(got, static_cast<std::size_t>(tail), size - tail);
    }
    bytes.resize(got);
    return ContentHash(bytes);
}

bool FileIdentity::Unchanged() const {
    struct stat now {};
    if (::stat(path_.c_str(), &now) != 0)
        return false;
    return now.st_dev == status_.st_dev && now.st_ino == status_.st_ino && now.st_size == status_.st_size &&
           now.st_mtim.tv_sec == status_.st_mtim.tv_sec && now.st_mtim.tv_nsec == status_.st_mtim.tv_nsec;
}

OpenedVideo OpenVideo(MpvSession& session, const std::string& fileName,
                      const FrameIndex::Progress& progress) {
    // Taken before the frames are read, so that a change while they are read counts too.
    auto file = FileIdentity::Of(std::filesystem::absolute(fileName).string());
    if (!file)
        throw EMCIDeviceError("Cannot open file " + fileName);
    session.SetFlag("pause", true);
    session.SetOption("hr-seek-demuxer-offset", "0");
    session.Command({"loadfile", file->Path(), "replace"});
    const auto opened = session.WaitFor(MpvSession::Awaited::PlaybackRestart, kOpenTimeout);
    if (!opened.arrived) {
        session.Command({"stop"});
        throw EMCIDeviceError(opened.failure.value_or("The media system did not open the file in time"));
    }

    FrameIndex index;
    if (session.Integer("vid")) {
        try {
            index = FrameIndex::Read(file->Path(), progress);
        } catch (const Error& error) {
            session.Command({"stop"});
            throw EMCIDeviceError(error.what());
        }
    }
    OpenedVideo video{.file = *file};
    video.durationSeconds = session.Number("duration").value_or(0.0);
    if (index.Empty())
        return video;
    // FFMS2 and mpv count time from different zeros; the first picture shown after the open ties them
    // together.
    const double offset = index.Seconds(0) - session.Number("time-pos").value_or(0.0);
    std::vector<double> pictureSeconds;
    pictureSeconds.reserve(index.Count());
    for (std::size_t n = 0; n < index.Count(); ++n)
        pictureSeconds.push_back(index.Seconds(n) - offset);
    video.grid = FrameGrid(std::move(pictureSeconds), PlayersRate(session));
    video.videoStream = index.Stream();
    video.keyframes = index.Keyframes();
    if (const auto stream = session.Integer("current-tracks/audio/ff-index"))
        video.soundStream = static_cast<int>(*stream);
    video.pictureSize = {static_cast<int>(session.Integer("dwidth").value_or(0)),
                         static_cast<int>(session.Integer("dheight").value_or(0))};
    // Program and transport streams seek their demuxer after the target; starting it a keyframe
    // distance earlier lets the exact seek decode forward to the right picture.
    if (index.NeedsEarlyDemuxerSeek())
        session.SetOption("hr-seek-demuxer-offset",
                          MpvSession::SecondsText(index.LongestKeyframeDistance() + 0.5));
    return video;
}

} // namespace framequill
