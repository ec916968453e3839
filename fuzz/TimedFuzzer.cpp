// Feeds arbitrary bytes to the readers of SubRip, WebVTT and ASS files, as any file the user opens may
// be, and checks what saving builds on: a file read and saved untouched gives back its own bytes, and one
// whose every cue is re-timed reads back with the same cues at the new times. Nothing but the program's
// own error may be thrown.
#include "FuzzCheck.h"
#include "script/Errors.h"
#include "script/TimedFile.h"

#include <algorithm>
#include <cstdint>
#include <string>

using namespace framequill;

namespace {

// Frame n at n * 40 ms, as a 25 fps video from 0 has it.
std::int32_t FrameAt25(std::int64_t milliseconds) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>((milliseconds + 39) / 40, 0, 1 << 30));
}
PictureSpan SpanAt25(std::int32_t frame) {
    return {frame > 0 ? std::optional(0.04 * (frame - 1)) : std::nullopt, 0.04 * frame};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"a.srt", "a.vtt", "a.ass", "a.txt"})
        (void)TimedFormatOf(bytes, name);
    for (const TimedFormat format : {TimedFormat::SubRip, TimedFormat::WebVtt, TimedFormat::Ass}) {
        TimedFile file;
        try {
            file = ReadTimedFile(bytes, format);
        } catch (const Error&) {
            continue;
        }
        for (const TimedCue& cue : file.cues)
            Check(cue.start <= cue.end && cue.startAt + cue.startLength <= file.text.size() &&
                      cue.endAt + cue.endLength <= file.text.size(),
                  "a cue's times are out of order or outside the text");
        const Script made = TimedLines(file, FrameAt25);
        Check(RetimedFile(file, made, made, SpanAt25) == bytes, "an untouched file saves to other bytes");

        Script moved = made;
        for (std::string& line : moved)
            line = "{0}{1}" + line.substr(line.find('}', line.find('}') + 1) + 1);
        const std::string written = RetimedFile(file, made, moved, SpanAt25);
        TimedFile again;
        try {
            again = ReadTimedFile(written, format);
        } catch (const Error& error) {
            std::printf("%s\n", error.what());
            Check(false, "a re-timed file cannot be read back");
        }
        Check(again.cues.size() == file.cues.size(), "a re-timed file reads back with other cues");
        for (const std::string& line : TimedLines(again, FrameAt25))
            Check(line.starts_with("{0}{1}"), "a re-timed cue reads back at other times");
    }
    return 0;
}
