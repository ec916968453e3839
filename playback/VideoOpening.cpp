#include "playback/VideoOpening.h"

#include "playback/MpvSession.h"
#include "playback/PlayerTypes.h"

#include <algorithm>
#include <filesystem>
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
