#pragma once

#include "LinesAtHand.h"
#include "MenuCommand.h"

#include <functional>
#include <vector>

namespace framequill {

class ScriptFiles;
class TimingMarks;
struct TimingRules;
class VideoCuts;

// The commands that re-time many lines in one step, on the open video's pictures: the selected line and
// the ones after it a picture later or earlier (F7, Shift+F7) or by a number of pictures; every line
// along the two lines whose starts were stamped anew; short gaps closed; frame numbers counted at another
// rate put on this video's pictures; every line brought to the timing rules, on the cuts (Ctrl+F8). Each is
// one step to undo.
class RetimeCommands {
public:
    // `cuts`: the open video's cuts, none while no video is open.
    RetimeCommands(const LinesAtHand& at, const ScriptFiles& files, TimingMarks& marks,
                   std::function<const VideoCuts*()> cuts);

    // The commands as the Re-time menu lists them.
    std::vector<MenuCommand> Commands();

    void ShiftFromHere(int pictures);
    void SyncFromTwoLines();
    void CloseShortGaps();
    void FramesCountedAt();
    void FixTiming();

private:
    // Asks how many pictures to shift by.
    void AskAndShift();
    // The rules chosen under Checks; throws Error saying `why` the command needs them when none are.
    const TimingRules& ChosenRules(const std::string& why) const;

    LinesAtHand at_;
    const ScriptFiles& files_;
    TimingMarks& marks_;
    std::function<const VideoCuts*()> cuts_;
};

} // namespace framequill
