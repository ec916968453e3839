#pragma once

#include "script/TimingChecks.h"

#include <QObject>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QMenu;
class QTimer;

namespace framequill {

class FrameGrid;
class MediaPlayer;
class ScriptModel;

// The marks on the lines: the breaks of the chosen timing rules, the ends the speech placed that loudness
// could not tell and the lines the sync to the speech could not confirm, each of these marked until its
// line changes or a play shows its last picture. The list
// shows them from the script model; the strip is told the short gaps.
class TimingMarks : public QObject {
    Q_OBJECT
public:
    using Pictures = std::function<const FrameGrid*()>;
    // `pictures`: the open video's pictures, none while no video is open.
    TimingMarks(ScriptModel& script, Pictures pictures, QObject* parent);

    // The chosen rules, none for "Off".
    const TimingRules* Rules() const;
    std::optional<std::size_t> RulesIndex() const { return rules_; }
    void ChooseRules(std::optional<std::size_t> index);
    // Checks the lines now, as every change does within 200 ms; how many lines break the rules.
    std::size_t CheckNow();
    // Checks once a burst of changes is over.
    void CheckSoon();
    // The next line with a mark after `from` (before it, when direction is negative), wrapping around;
    // from the first (the last) when none is selected. None when no line has one.
    std::optional<std::size_t> LineMarkedFrom(std::optional<std::size_t> from, int direction) const;

    // An end the speech placed that loudness could not tell, in the line as it reads now.
    void CheckEndOf(const std::string& line);
    // A line the sync to the speech moved where the sound could not confirm it.
    void CheckSyncOf(const std::string& line);
    void ForgetEnds() { toCheck_.clear(); }
    // The ends to check follow what the player shows.
    void FollowPlay(MediaPlayer& player);

private:
    // What a play shows: every picture since the one told before, while it plays.
    void PicturePlayed(std::size_t picture, bool playing);
    // The lines whose last picture was shown after one picture up to another have been checked.
    void EndsPlayed(std::size_t after, std::size_t upTo);

signals:
    // The gaps between the lines the rules find too short, each from one line to the next one.
    void ShortGapsFound(const std::vector<std::pair<std::size_t, std::size_t>>& gaps);

private:
    ScriptModel& script_;
    Pictures pictures_;
    std::optional<std::size_t> rules_ = 0;
    QTimer* checkSoon_;
    // The lines to check as they read, each with its mark.
    std::map<std::string, const char*> toCheck_;
    // The picture the player told last; none before the first.
    std::optional<std::size_t> playedTo_;
};

// The "Checks" menu under another: a choice of one rule set, or "Off", which the marks follow.
QMenu* AddRuleChoice(QMenu& menu, TimingMarks& marks);

} // namespace framequill
