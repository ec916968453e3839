/*
 * Holds one video's sound as columns, filled by a background SoundReader whose callbacks put
 * columns or a failure and emit Changed.
 */
#include "sound/VideoSound.h"

#include "sound/SoundReader.h"

namespace framequill {

VideoSound::VideoSound(QObject* parent) : QObject(parent) {}

VideoSound::~VideoSound() = default;

void VideoSound::Show(std::shared_ptr<const OpenedVideo> video, std::size_t pictureShown) {
    // The old reader goes before columns_ and video_ are replaced, since its callbacks write into
    // them.
    reader_.reset();
    failure_.clear();
    // The video is kept only with pictures and a sound stream; columns_ then get one per picture,
    // or none.
    video_ = video && video->HasPicture() && video->soundStream ? std::move(video) : nullptr;
    columns_ = SoundColumns(video_ ? video_->grid.PictureCount() : 0);
    if (video_)
        reader_ = std::make_unique<SoundReader>(
            video_, pictureShown,
            [this](std::size_t first, std::vector<SoundExtent> steps, std::vector<VoiceBand> voice) {
                columns_.Put(first, steps, voice);
                emit Changed();
            },
            [this](const std::string& reason) {
                failure_ = QString::fromStdString(reason);
                emit Changed();
            });
    // Emitted whether or not a video with sound was kept.
    emit Replaced(pictureShown);
}

void VideoSound::ShowPicture(std::size_t picture) {
    if (reader_)
        reader_->CentreOn(picture);
}

} // namespace framequill
