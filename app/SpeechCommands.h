#pragma once

#include "LinesAtHand.h"
#include "MenuCommand.h"
#include "speech/SpeechTiming.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace framequill {

struct OpenedVideo;
class TimingMarks;

// Timing lines from their speech: the selected line around the picture on screen (F9), each untimed
// line from the selected one on, one after the other (Shift+F9), and Escape to stop a search, the lines
// timed so far kept as one step.
class SpeechCommands : public QObject {
    Q_OBJECT
public:
    using Video = std::function<std::shared_ptr<const OpenedVideo>()>;
    // `video`: the open video; `position`: the frame on screen.
    SpeechCommands(const LinesAtHand& at, TimingMarks& marks, Video video,
                   std::function<std::int32_t()> position, QObject* parent);

    // The commands as the Re-time menu lists them.
    std::vector<MenuCommand> Commands();
    // Escape's: stops a search, the lines timed so far kept; it does nothing else.
    MenuCommand StopCommand();

private:
    // Starts looking for the speech of the selected line (all: of every untimed line from it on) around
    // the picture on screen.
    void TimeFromSpeech(bool onwards);
    // The lines placed in their speech get their frames as the mouse times a line: the picture on screen
    // when the first word begins, the boundary after the picture on screen when the last one ends; a
    // line changed meanwhile is left as it is.
    void SpeechFound(const std::vector<SpeechTiming::Placed>& placed, const QString& stopped);

    LinesAtHand at_;
    TimingMarks& marks_;
    Video video_;
    std::function<std::int32_t()> position_;
    SpeechTiming* speech_;
    // The video whose speech is searched.
    std::shared_ptr<const OpenedVideo> searched_;
    // The lines being timed from their speech, as they read when the search began.
    std::vector<std::pair<std::size_t, std::string>> lines_;
};

} // namespace framequill
