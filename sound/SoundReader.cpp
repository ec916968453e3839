#include "sound/SoundReader.h"

#include "media/DecodingFromPlace.h"
#include "media/ReadingOrder.h"
#include "media/SoundConversion.h"
#include "media/StreamDecoding.h"
#include "script/Errors.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <optional>

namespace framequill {
namespace {

// A decoded block: interleaved float samples, the first at `seconds`.
struct Block {
    double seconds = 0;
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;

    double EndSeconds() const {
        return seconds + static_cast<double>(samples.size() / static_cast<std::size_t>(channels)) / rate;
    }
};

// One sound stream of a file, decoded block by block to float samples, its times counted from the file's
// start (its earliest stream's first time) as players count them.
class Decoder {
public:
    // Reading and seeking give up at once when the stop is requested.
    Decoder(const std::string& path, int stream, const std::stop_token& stop)
        : input_(path, stream, AVMEDIA_TYPE_AUDIO, "sound", stop, true) {}

    // Makes the next block one that starts at or before the given time, or the stream's first. Every move
    // opens the file afresh: a demuxer indexes every packet of the sound it reads, and reading in the
    // middle of that index moves the rest of it each time (a two-hour Matroska file read from its middle
    // outward took 1.5 times as long). Moves go by the pictures: a Matroska file's cues often list only the
    // pictures, and the sound's own index holds only what has been read, so that a move past it reads the
    // whole file up to the place; a transport stream finds a place by their times. Demuxers of some
    // containers land after the time sought, so a landing too late is tried again from further back; near
    // the start the file is read from its beginning.
    void SeekBefore(double seconds) {
        places_.MoveBefore(
            seconds, 0.5,
            [this](double target) {
                input_.Reopen();
                Restart();
                if (target <= input_.FirstSeconds())
                    return false;
                input_.MoveTo(target);
                // A little before, for decoders that build each block on the one before.
                decodeFrom_ = target - 0.2;
                return true;
            },
            [this](Block& block) { return Decode(block); });
    }

    // False at the end of the stream.
    bool Next(Block& block) {
        return places_.Next(block, [this](Block& next) { return Decode(next); });
    }

private:
    void Restart() {
        nextSeconds_.reset();
        decodeFrom_ = -std::numeric_limits<double>::infinity();
    }

    bool Decode(Block& block) {
        // Packets that end well before the place moved to are not decoded: a move lands on the keyframe of
        // the pictures before it, seconds early.
        const auto wanted = [this](const AVPacket& packet) {
            return packet.pts == AV_NOPTS_VALUE ||
                   input_.SecondsOf(packet.pts + packet.duration) >= decodeFrom_;
        };
        while (input_.Receive(wanted)) {
            Convert(block);
            if (!block.samples.empty())
                return true;
        }
        return false;
    }

    void Convert(Block& block) {
        // Not const: the resampler takes the layout by a plain pointer.
        AVFrame& frame = input_.Frame();
        const int channels = frame.ch_layout.nb_channels;
        if (channels <= 0 || frame.sample_rate <= 0 || frame.nb_samples <= 0) {
            block.samples.clear();
            return;
        }
        block.rate = frame.sample_rate;
        block.channels = channels;
        block.samples.resize(static_cast<std::size_t>(frame.nb_samples) * static_cast<std::size_t>(channels));
        auto* out = reinterpret_cast<std::uint8_t*>(block.samples.data());
        const int converted =
            swr_convert(conversion_.For(frame), &out, frame.nb_samples,
                        const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
        if (converted < 0)
            throw Error("Cannot convert the sound");
        block.samples.resize(static_cast<std::size_t>(converted) * static_cast<std::size_t>(channels));
        // A block without a time follows the one before.
        const std::int64_t timestamp = frame.best_effort_timestamp;
        block.seconds = timestamp != AV_NOPTS_VALUE ? input_.SecondsOf(timestamp)
                                                    : nextSeconds_.value_or(input_.FirstSeconds());
        nextSeconds_ = block.EndSeconds();
    }

    StreamDecoding input_;
    SoundConversion conversion_{AV_SAMPLE_FMT_FLT, false, 0};
    std::optional<double> nextSeconds_;
    double decodeFrom_ = -std::numeric_limits<double>::infinity();
    DecodingFromPlace<Block> places_;
};

} // namespace

SoundReader::SoundReader(std::shared_ptr<const OpenedVideo> video, std::size_t centre, Received received,
                         Failed failed)
    : video_(std::move(video)), received_(std::move(received)),
      reading_(
          centre, [this](ReaderThread& thread, const std::stop_token& stop) { Read(thread, stop); },
          std::move(failed)) {}

SoundReader::SoundReader(std::shared_ptr<const OpenedVideo> video, std::size_t centre, ReceivedSteps received,
                         Failed failed)
    : SoundReader(
          std::move(video), centre,
          [received = std::move(received)](std::size_t first, std::vector<SoundExtent> steps,
                                           std::vector<VoiceBand>) { received(first, std::move(steps)); },
          std::move(failed)) {}

SoundReader::~SoundReader() = default;

void SoundReader::Read(ReaderThread& thread, const std::stop_token& stop) {
    // Playing the video comes first.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    const std::span<const double> pictureSeconds = video_->grid.Times();
    Decoder decoder(video_->file.Path(), video_->soundStream.value_or(0), stop);
    ReadingOrder order(pictureSeconds);
    // The block that reached past the last run: the next run takes it up when it follows on.
    std::optional<Block> carried;
    std::size_t followingPicture = pictureSeconds.size() + 1;
    while (const auto next = thread.NextRun(order, stop)) {
        ColumnRun run(pictureSeconds, next->first, next->second);
        if (next->first == followingPicture && carried) {
            run.Add(carried->seconds, carried->rate, carried->channels, carried->samples);
        } else {
            decoder.SeekBefore(run.StartSeconds());
            carried.reset();
        }
        Block block;
        while (!(carried && carried->EndSeconds() >= run.EndSeconds()) && !stop.stop_requested()) {
            if (!decoder.Next(block)) {
                carried.reset();
                break;
            }
            run.Add(block.seconds, block.rate, block.channels, block.samples);
            carried = std::move(block);
        }
        if (stop.stop_requested())
            return;
        followingPicture = carried ? next->second : pictureSeconds.size() + 1;
        thread.HandOn([this, first = run.First(), steps = run.Steps(), voice = run.VoiceLevels()]() mutable {
            received_(first, std::move(steps), std::move(voice));
        });
    }
}

} // namespace framequill
