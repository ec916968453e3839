/*
 * Keeps the marks the list shows: breaks of the chosen rules, checked against the open video's
 * pictures, and end or sync marks kept by a line's text. A change of the lines' text or a reset
 * schedules one check after a short delay; CheckNow rebuilds every line's problems, hands them to
 * the script model and sends the short gaps to the strip. A mark to check goes once a play shows
 * its line's last picture, which FollowPlay learns from the player.
 */
#include "TimingMarks.h"

#include "ScriptModel.h"
#include "media/FrameGrid.h"
#include "media/GridTimes.h"
#include "playback/MediaPlayer.h"
#include "script/PlayerSubtitles.h"

#include <QActionGroup>
#include <QMenu>
#include <QTimer>

#include <algorithm>

namespace framequill {
namespace {

// Well within the 200 ms in which a change shows.
constexpr int kCheckAfterMs = 100;

} // namespace

TimingMarks::TimingMarks(ScriptModel& script, Pictures pictures, QObject* parent)
    : QObject(parent), script_(script), pictures_(std::move(pictures)), checkSoon_(new QTimer(this)) {
    // Single shot and restarted by each change, so it fires once, 100 ms after the last change of
    // a burst.
    checkSoon_->setSingleShot(true);
    checkSoon_->setInterval(kCheckAfterMs);
    connect(checkSoon_, &QTimer::timeout, this, [this] { CheckNow(); });
    // Every change of the lines' text (not of their marks) is checked, once a burst of changes is over.
    connect(&script_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // Problem roles alone are ignored, so SetProblems does not set off another check;
                // empty roles mean all.
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole))
                    CheckSoon();
            });
    connect(&script_, &QAbstractItemModel::modelReset, this, &TimingMarks::CheckSoon);
}

void TimingMarks::FollowPlay(MediaPlayer& player) {
    connect(&player, &MediaPlayer::PictureChanged, this, [this, &player](std::size_t picture) {
        // Pictures reached by a step or a seek only move the point the next play counts from.
        PicturePlayed(picture, player.PlayState() == MPModes::mpPlaying);
    });
    // A bounded play (F5) stops on the line's last picture, told once it has stopped.
    connect(&player, &MediaPlayer::PausedAtTheEnd, this, [this, &player] {
        // With picture 120 shown, EndsPlayed(119, 120) clears only the marks whose pastLast is
        // 121.
        if (const auto shown = player.PictureShown(); shown && *shown > 0)
            EndsPlayed(*shown - 1, *shown);
    });
}

const TimingRules* TimingMarks::Rules() const {
    return rules_ ? &RuleSets()[*rules_] : nullptr;
}

void TimingMarks::ChooseRules(std::optional<std::size_t> index) {
    rules_ = index;
    CheckNow();
}

void TimingMarks::CheckSoon() {
    checkSoon_->start();
}

std::size_t TimingMarks::CheckNow() {
    checkSoon_->stop();
    const FrameGrid* grid = pictures_();
    // Without a video's pictures there is no time to check against.
    if (!grid) {
        // toCheck_ is kept, so its marks come back at the first check with pictures.
        script_.SetProblems({});
        emit ShortGapsFound({});
        return 0;
    }
    const auto& lines = script_.Lines();
    // One entry per line; a line with no problem keeps an empty list.
    std::vector<std::vector<std::string>> problems(lines.size());
    // The strip shades the gaps the list marks: one rule for both.
    std::vector<std::pair<std::size_t, std::size_t>> shortGaps;
    if (const TimingRules* rules = Rules())
        for (const TimingProblem& problem :
             CheckTiming(lines, script_.Frames(), *rules, PicturesForChecks(*grid))) {
            problems[problem.line].push_back(problem.text);
            if (problem.kind == TimingProblemKind::ShortGap && problem.next)
                shortGaps.emplace_back(problem.line, *problem.next);
        }
    // Counted before the marks to check are added, so only rule breaks count.
    const auto breaking = static_cast<std::size_t>(
        std::count_if(problems.begin(), problems.end(),
                      [](const std::vector<std::string>& line) { return !line.empty(); }));
    // The list marks the ends to check as it marks rule breaks.
    for (std::size_t line = 0; line < lines.size(); ++line)
        if (const auto mark = toCheck_.find(lines[line]); mark != toCheck_.end())
            problems[line].push_back(mark->second);
    script_.SetProblems(std::move(problems));
    emit ShortGapsFound(shortGaps);
    return breaking;
}

std::optional<std::size_t> TimingMarks::LineMarkedFrom(std::optional<std::size_t> from, int direction) const {
    const auto count = script_.Lines().size();
    if (count == 0)
        return std::nullopt;
    const std::size_t start = from.value_or(direction > 0 ? count - 1 : 0);
    for (std::size_t step = 1; step <= count; ++step) {
        const std::size_t line =
            direction > 0 ? (start + step) % count : (start + count - step % count) % count;
        if (script_.HasProblem(line))
            return line;
    }
    return std::nullopt;
}

QMenu* AddRuleChoice(QMenu& menu, TimingMarks& marks) {
    QMenu* checks = menu.addMenu("Checks");
    auto* choices = new QActionGroup(checks);
    // One entry past the rule sets stands for Off.
    for (std::size_t set = 0; set <= RuleSets().size(); ++set) {
        const bool off = set == RuleSets().size();
        QAction* choice =
            checks->addAction(off ? QString("Off") : QString::fromStdString(RuleSets()[set].name));
        choice->setCheckable(true);
        const auto index = off ? std::nullopt : std::optional(set);
        choice->setChecked(marks.RulesIndex() == index);
        choices->addAction(choice);
        QObject::connect(choice, &QAction::triggered, &marks, [&marks, index] { marks.ChooseRules(index); });
    }
    return checks;
}

void TimingMarks::CheckEndOf(const std::string& line) {
    toCheck_[line] = "Timed from the speech: check the end";
}

void TimingMarks::CheckSyncOf(const std::string& line) {
    toCheck_[line] = "Synced to the speech: check this line";
}

void TimingMarks::PicturePlayed(std::size_t picture, bool playing) {
    // A play tells only some of its pictures: it has shown every one since the picture told before.
    if (playing && playedTo_)
        EndsPlayed(*playedTo_, picture);
    playedTo_ = picture;
}

void TimingMarks::EndsPlayed(std::size_t after, std::size_t upTo) {
    const FrameGrid* grid = pictures_();
    if (!grid || toCheck_.empty())
        return;
    const auto checked = std::erase_if(toCheck_, [&](const auto& marked) {
        const auto end = FramesPlayersRead(marked.first).end;
        const std::size_t pastLast = end ? grid->PictureOf(*end) : 0;
        // pastLast is the end's picture, 0 for no end, so a line without an end is never cleared;
        // it must lie in (after + 1, upTo + 1]: after 119 and up to 125 take 121 to 126.
        return pastLast > after + 1 && pastLast <= upTo + 1;
    });
    if (checked > 0)
        CheckNow();
}

} // namespace framequill
