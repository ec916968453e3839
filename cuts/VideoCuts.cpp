/*
 * Ties the cache, the background reader and the scores together for one video at a time. Show
 * stops the old reader and saves before switching, then loads the cache and starts a reader only
 * for what is still unread. Each run the reader hands back comes through Received, which updates
 * the scores, counts pictures that could not be matched, recomputes the cuts and signals Changed.
 * Save writes the cache only when something new was read: on completion, on switching and on
 * destruction.
 */
#include "cuts/VideoCuts.h"

#include "cuts/CutReader.h"

#include <algorithm>
#include <cmath>

namespace framequill {

VideoCuts::VideoCuts(QObject* parent) : QObject(parent) {}

VideoCuts::~VideoCuts() {
    // The reader goes first so its thread stops and no handler capturing this runs while saving or
    // after destruction.
    reader_.reset();
    Save();
}

void VideoCuts::Show(std::shared_ptr<const OpenedVideo> video, std::size_t pictureShown) {
    reader_.reset();
    // Save writes under the old video's key, so it must run before video_ and key_ are replaced.
    Save();
    failure_.clear();
    unmatched_ = 0;
    video_ = video && video->HasPicture() ? std::move(video) : nullptr;
    // All pictures start unread; a matching cache replaces this below.
    scores_ = CutScores(video_ ? video_->grid.PictureCount() : 0);
    if (video_) {
        key_ = CutCacheKeyOf(*video_);
        if (auto cached = LoadCutCache(CutCachePath(CutCacheFolder(), key_), key_))
            scores_ = CutScores::FromDifferences(std::move(*cached));
        // A fully cached video starts no reader at all.
        if (scores_.ReadCount() < scores_.Count()) {
            std::vector<bool> read(scores_.Count());
            for (std::size_t picture = 0; picture < read.size(); ++picture)
                read[picture] = scores_.IsRead(picture);
            reader_ = std::make_unique<CutReader>(
                video_, std::move(read), pictureShown,
                [this](std::size_t first, const std::vector<float>& differences) {
                    Received(first, differences);
                },
                [this](const std::string& reason) {
                    // Kept until the next Show; Status reports it before anything else.
                    failure_ = QString::fromStdString(reason);
                    emit Changed();
                });
        }
    }
    // Cuts from a cache are shown at once, before any reading.
    FindCuts();
    emit Changed();
}

void VideoCuts::ShowPicture(std::size_t picture) {
    if (reader_)
        reader_->CentreOn(picture);
}

void VideoCuts::SetSensitivity(CutSensitivity sensitivity) {
    // An unchanged sensitivity neither recomputes nor signals.
    if (sensitivity == sensitivity_)
        return;
    sensitivity_ = sensitivity;
    FindCuts();
    emit Changed();
}

const std::vector<std::size_t>& VideoCuts::Keyframes() const {
    // Static so the returned reference stays valid after the call.
    static const std::vector<std::size_t> none;
    // Possible cuts stand in only until every picture's difference is known.
    return video_ && scores_.ReadCount() < scores_.Count() ? video_->keyframes : none;
}

double VideoCuts::ReadFraction() const {
    // A video without pictures counts as fully read, which also avoids dividing by zero.
    return scores_.Count() == 0 ? 1.0 : static_cast<double>(scores_.ReadCount()) / scores_.Count();
}

QString VideoCuts::Status() const {
    if (!failure_.isEmpty())
        return "The cuts cannot be found: " + failure_;
    if (!video_ || scores_.ReadCount() == scores_.Count())
        return {};
    // When every picture is either read or unmatched, a percentage would never reach 100: 1000
    // pictures with 990 read and 10 unmatched give the message with 10.
    if (scores_.ReadCount() + unmatched_ == scores_.Count())
        return QString("The cuts around %1 pictures cannot be found: no picture decoded from the video has "
                       "their times")
            .arg(unmatched_);
    // Truncated, so 99.9% read shows 99%.
    return QString("Finding cuts: %1%").arg(static_cast<int>(ReadFraction() * 100));
}

std::optional<std::size_t> VideoCuts::CutAfter(std::size_t picture) const {
    // Strictly after: with cuts {10, 50}, CutAfter(10) is 50; CutBefore(10) is none, since
    // lower_bound stops at 10 itself.
    const auto after = std::upper_bound(cuts_.begin(), cuts_.end(), picture);
    return after == cuts_.end() ? std::nullopt : std::optional(*after);
}

std::optional<std::size_t> VideoCuts::CutBefore(std::size_t picture) const {
    const auto before = std::lower_bound(cuts_.begin(), cuts_.end(), picture);
    return before == cuts_.begin() ? std::nullopt : std::optional(*std::prev(before));
}

void VideoCuts::Received(std::size_t first, const std::vector<float>& differences) {
    // The reader tries each picture once in a pass: one it hands back unread cannot be read.
    for (std::size_t i = 0; i < differences.size(); ++i)
        if (std::isnan(differences[i]) && !scores_.IsRead(first + i))
            ++unmatched_;
    scores_.Put(first, differences);
    unsaved_ = true;
    // Saves as soon as every picture is read, not only at the next switch or close.
    if (scores_.ReadCount() == scores_.Count())
        Save();
    FindCuts();
    emit Changed();
}

void VideoCuts::FindCuts() {
    cuts_ = scores_.Cuts(CutThreshold(sensitivity_));
}

void VideoCuts::Save() {
    if (!video_ || !unsaved_)
        return;
    // Cleared before writing, so a failed write is not retried until more is read.
    unsaved_ = false;
    SaveCutCache(CutCachePath(CutCacheFolder(), key_), key_, scores_.Differences());
}

} // namespace framequill
