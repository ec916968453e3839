#pragma once

#include "cuts/CutCache.h"
#include "cuts/CutScores.h"
#include "media/OpenedVideo.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace framequill {

class CutReader;

// A video's cuts, each the first picture of a new shot. The keyframes stand in at once, as possible cuts;
// a reader in the background finds the cuts themselves around the picture on screen first, and a cache
// keeps what it read for the next open of the same file. The sensitivity holds for the run.
class VideoCuts : public QObject {
    Q_OBJECT
public:
    explicit VideoCuts(QObject* parent);
    ~VideoCuts() override;

    // Starts finding a video's cuts around the picture on screen; none, or a medium without pictures,
    // forgets them.
    void Show(std::shared_ptr<const OpenedVideo> video, std::size_t pictureShown);
    // The video shows another picture: what is read next is read around it.
    void ShowPicture(std::size_t picture);
    void SetSensitivity(CutSensitivity sensitivity);
    CutSensitivity Sensitivity() const { return sensitivity_; }

    // The cuts found so far, and the keyframes while some pictures are still unread, as pictures, ascending.
    const std::vector<std::size_t>& Cuts() const { return cuts_; }
    const std::vector<std::size_t>& Keyframes() const;
    // Every picture's difference, as far as it is read.
    const CutScores& Scores() const { return scores_; }
    // How much of the video has been read, from 0 to 1.
    double ReadFraction() const;
    // How far the finding is ("Finding cuts: 45%"), or why it failed; empty once every cut is found.
    QString Status() const;
    // The first cut after a picture, and the last one before it.
    std::optional<std::size_t> CutAfter(std::size_t picture) const;
    std::optional<std::size_t> CutBefore(std::size_t picture) const;

signals:
    // The cuts, the read fraction or the failure changed.
    void Changed();

private:
    void Received(std::size_t first, const std::vector<float>& differences);
    void FindCuts();
    // Keeps what was read for the next open, when anything was read since the last save.
    void Save();

    std::shared_ptr<const OpenedVideo> video_;
    CutCacheKey key_;
    std::unique_ptr<CutReader> reader_;
    CutScores scores_;
    std::vector<std::size_t> cuts_;
    CutSensitivity sensitivity_ = CutSensitivity::Normal;
    QString failure_;
    // Pictures the reader tried and could match to no decoded picture.
    std::size_t unmatched_ = 0;
    bool unsaved_ = false;
};

} // namespace framequill
