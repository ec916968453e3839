#pragma once

#include "media/OpenedVideo.h"
#include "sound/SoundColumns.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <memory>

namespace framequill {

class SoundReader;

// A video's sound as columns, one a picture: a reader in the background reads the part around the
// picture on screen first, and what it reads is kept for the run of the video. The strip draws it.
class VideoSound : public QObject {
    Q_OBJECT
public:
    explicit VideoSound(QObject* parent);
    ~VideoSound() override;

    // Starts reading a video's sound around the picture on screen; none, or a medium without pictures or
    // without sound, forgets it.
    void Show(std::shared_ptr<const OpenedVideo> video, std::size_t pictureShown);
    // The video shows another picture: what is read next is read around it.
    void ShowPicture(std::size_t picture);

    // The pictures the sound is shown along; none while there is no sound to show.
    const FrameGrid* Pictures() const { return video_ ? &video_->grid : nullptr; }
    const SoundColumns& Columns() const { return columns_; }
    // Why the sound cannot be read, once the reading failed; empty otherwise.
    const QString& Failure() const { return failure_; }

signals:
    // Another video's sound is shown, or none, with the given picture on screen.
    void Replaced(std::size_t pictureShown);
    // More of the sound was read, or the reading failed.
    void Changed();

private:
    std::shared_ptr<const OpenedVideo> video_;
    SoundColumns columns_;
    QString failure_;
    // Last, so that it stops before what it fills goes.
    std::unique_ptr<SoundReader> reader_;
};

} // namespace framequill
