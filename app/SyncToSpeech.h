#pragma once

#include "LinesAtHand.h"
#include "MenuCommand.h"
#include "script/Script.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <thread>
#include <vector>

class QProgressDialog;

namespace framequill {

struct SyncResult;
class TimingMarks;
class VideoSound;

// Ctrl+F9: every timed line of the file moved onto the open video's speech in one step, the file from
// another release as a whole (offset, rate, splits) and then each line onto its voice. It waits for the
// sound to be read, in a window that shows how far and whose Cancel (or Escape) leaves everything as it
// was; the search runs in a thread of its own. The lines the sound cannot confirm are marked to check.
class SyncToSpeech : public QObject {
    Q_OBJECT
public:
    // `sound`: the open video's sound as the strip reads it; none while no video is open.
    SyncToSpeech(const LinesAtHand& at, TimingMarks& marks, std::function<const VideoSound*()> sound,
                 QObject* parent);
    ~SyncToSpeech() override;

    std::vector<MenuCommand> Commands();

private:
    void Start();
    // The sound has been read further, or failed, or gave way to another video's.
    void SoundChanged();
    void Align();
    void Aligned(const std::optional<SyncResult>& result);
    // Ends the sync, its window closed; nothing changes.
    void Stop();

    LinesAtHand at_;
    TimingMarks& marks_;
    std::function<const VideoSound*()> sound_;
    QPointer<QProgressDialog> progress_;
    const VideoSound* syncing_ = nullptr;
    // The lines as they read when the sync began; only their timed ones are moved.
    Script lines_;
    std::vector<std::size_t> timed_;
    std::jthread search_;
};

} // namespace framequill
