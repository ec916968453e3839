/*
 * Runs the Re-time menu's commands on the lines at hand. A command takes the frame grid from
 * PicturesToRetimeOn, reads the current lines and gets one LineChange from a library function. It
 * hands that change to Change under a name, so the whole command is one undo step, and what
 * changed is then told through Tell. The rules chosen under Checks and the video's cuts are
 * fetched each time a command runs, never kept.
 */
#include "RetimeCommands.h"

#include "ScriptFiles.h"
#include "ScriptModel.h"
#include "TimingMarks.h"
#include "cuts/VideoCuts.h"
#include "media/FrameGrid.h"
#include "media/GridTimes.h"
#include "script/Errors.h"
#include "script/Retiming.h"
#include "script/TimingFix.h"

#include <QInputDialog>

#include <cmath>
#include <functional>
#include <set>

namespace framequill {

RetimeCommands::RetimeCommands(const LinesAtHand& at, const ScriptFiles& files, TimingMarks& marks,
                               std::function<const VideoCuts*()> cuts)
    : at_(at), files_(files), marks_(marks), cuts_(std::move(cuts)) {}

std::vector<MenuCommand> RetimeCommands::Commands() {
    // Binds a member command without arguments to this object; the two F7 commands bind their
    // picture count, +1 or -1, instead.
    const auto run = [this](void (RetimeCommands::*command)()) {
        return std::bind_front(command, this);
    };
    return {
        {"One Picture Later From Here", QKeySequence(Qt::Key_F7),
         std::bind_front(&RetimeCommands::ShiftFromHere, this, 1)},
        {"One Picture Earlier From Here", QKeySequence(Qt::SHIFT | Qt::Key_F7),
         std::bind_front(&RetimeCommands::ShiftFromHere, this, -1)},
        {"Shift From Here...", {}, run(&RetimeCommands::AskAndShift)},
        {"Sync From These Two Lines", {}, run(&RetimeCommands::SyncFromTwoLines)},
        {"Close Short Gaps", {}, run(&RetimeCommands::CloseShortGaps)},
        {"Frames Counted At...", {}, run(&RetimeCommands::FramesCountedAt)},
        {"Fix Timing", QKeySequence(Qt::CTRL | Qt::Key_F8), run(&RetimeCommands::FixTiming)},
    };
}

const TimingRules& RetimeCommands::ChosenRules(const std::string& why) const {
    const TimingRules* rules = marks_.Rules();
    if (!rules)
        throw Error("Choose the timing rules under Checks first: " + why);
    return *rules;
}

void RetimeCommands::AskAndShift() {
    bool given = false;
    // Default 0, range ±1,000,000 in steps of one; cancelling leaves given false and nothing
    // moves.
    const int pictures =
        QInputDialog::getInt(&at_.window, "Framequill",
                             "Pictures to move the selected line and the lines after it (back: negative):", 0,
                             -1000000, 1000000, 1, &given);
    if (given)
        ShiftFromHere(pictures);
}

void RetimeCommands::ShiftFromHere(int pictures) {
    const FrameGrid& grid = at_.PicturesToRetimeOn();
    const auto selected = at_.selected();
    // Without a selected line nothing is shifted and nothing is told.
    if (!selected)
        return;
    const Script& lines = at_.script.Lines();
    // From the selected line to the last, each frame is moved by the given count of the grid's
    // pictures; the first picture's number goes along, and starts that would fall before it are
    // counted in leftTheStart.
    const ShiftedLines shifted = ShiftFrames(
        lines, *selected, lines.size(),
        [&grid, pictures](std::int32_t frame) { return grid.NumberMovedBy(frame, pictures); },
        grid.NumberOf(0), selected);
    at_.Change(shifted.change, "Shift");
    if (shifted.leftTheStart > 0)
        at_.Tell(Counted(
            shifted.leftTheStart,
            "%1 line would start before the video: it starts on its first picture, its length kept.",
            "%1 lines would start before the video: they start on its first picture, their lengths kept."));
}

void RetimeCommands::SyncFromTwoLines() {
    const FrameGrid& grid = at_.PicturesToRetimeOn();
    // The lines as read are matched against the lines now, whose two re-stamped starts set the
    // mapping; seconds come back as rounded milliseconds, so 1.2345 s is 1235 ms before the grid
    // picks the picture.
    at_.Change(
        framequill::SyncFromTwoLines(
            files_.ReadLines(), at_.script.Lines(),
            [&grid](std::int32_t frame) { return grid.SpanOf(frame).own; },
            [&grid](double seconds) { return grid.NumberFromTime(std::llround(seconds * 1000)).number; },
            at_.selected()),
        "Sync");
}

void RetimeCommands::CloseShortGaps() {
    const FrameGrid& grid = at_.PicturesToRetimeOn();
    // Throws before anything changes when no rules are chosen.
    const TimingRules& rules = ChosenRules("they say how short a gap may be");
    const LineChange change = framequill::CloseShortGaps(at_.script.Lines(), rules, PicturesForChecks(grid),
                                                         NumbersOfPlaces(grid), at_.selected());
    // What the rules say of the lines whose ends moved, before and after.
    const auto tooShort = [&] {
        std::set<std::size_t> lines;
        for (const TimingProblem& problem : CheckTiming(at_.script.Lines(), rules, PicturesForChecks(grid)))
            if (problem.kind == TimingProblemKind::TooShort)
                lines.insert(problem.line);
        return lines;
    };
    // Taken before the change: only lines the closing made too short are counted, not those that
    // were short already.
    const std::set<std::size_t> shortBefore = tooShort();
    at_.Change(change, "Close Gaps");
    std::size_t madeShort = 0;
    for (const std::size_t line : tooShort())
        madeShort += !shortBefore.contains(line) ? 1 : 0;
    QString said = Counted(change.edits.size(), "Closed %1 gap.", "Closed %1 gaps.");
    if (madeShort > 0)
        said += Counted(madeShort, " %1 line is now shorter than the rules allow: F8 visits it.",
                        " %1 lines are now shorter than the rules allow: F8 visits them.");
    at_.Tell(said);
}

void RetimeCommands::FramesCountedAt() {
    const FrameGrid& grid = at_.PicturesToRetimeOn();
    if (const auto timed = files_.TimedPath())
        throw Error("Frames Counted At re-reads the frame numbers of a frame-numbered file; the lines of " +
                    *timed + " came from its times, which are on this video's pictures already");
    bool given = false;
    // Default 25, from 1 to 1000 with three decimals, so a rate like 23.976 can be given.
    const double rate = QInputDialog::getDouble(&at_.window, "Framequill",
                                                "Pictures a second the frame numbers were counted at:", 25, 1,
                                                1000, 3, &given);
    if (!given)
        return;
    at_.Change(MoveFrames(
                   at_.script.Lines(), 0, at_.script.Lines().size(),
                   [&grid, rate](std::int32_t frame) {
                       // A frame number over the old rate gives seconds: frame 50 counted at 25 is
                       // 2 s, 2000 ms, and the grid gives the picture this video shows then.
                       return grid.NumberFromTime(std::llround(frame / rate * 1000)).number;
                   },
                   at_.selected()),
               "Re-read Frames");
}

void RetimeCommands::FixTiming() {
    const FrameGrid& grid = at_.PicturesToRetimeOn();
    const TimingRules& rules = ChosenRules("Fix Timing brings the lines to them");
    const VideoCuts* cuts = cuts_();
    // Keyframes stand in for the cuts until every cut is found: lines put on them could be put wrong.
    if (rules.cutZones && cuts && !cuts->Status().isEmpty())
        throw Error("Fix Timing puts lines on the video's cuts, which are not all found yet (" +
                    cuts->Status().toStdString() + "): try again once the sound strip shows them all");
    const Script& lines = at_.script.Lines();
    // Without a video's cuts an empty list is passed; the rate and the picture tables come from
    // the same grid.
    const FixedTiming fixed =
        framequill::FixTiming(lines, 0, lines.size(), rules, cuts ? cuts->Cuts() : std::vector<std::size_t>{},
                              grid.Rate(), PicturesForChecks(grid), NumbersOfPlaces(grid), at_.selected());
    at_.Change(fixed.change, "Fix Timing");
    // Counted after the change, on the lines as they now are.
    const std::size_t breaking = marks_.CheckNow();
    // With 10 lines, 3 of them fixed and 1 still breaking: "Fixed 3 of 10 lines; 1 still breaks
    // the rules (F8 visits it)."
    QString said = QString("Fixed %1 of %2 lines; ").arg(fixed.fixed).arg(lines.size());
    said += breaking == 0 ? QString("none breaks the rules.")
                          : Counted(breaking, "%1 still breaks the rules (F8 visits it).",
                                    "%1 still break the rules (F8 visits them).");
    at_.Tell(said);
}

} // namespace framequill
