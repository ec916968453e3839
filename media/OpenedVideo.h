#pragma once

#include "media/FrameGrid.h"
#include "media/PictureFit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace framequill {

// A file as it was when its frames were read: a file rewritten in place changes its size or time, a
// replaced one its inode.
class FileIdentity {
public:
    // None when the path names no regular, readable file.
    static std::optional<FileIdentity> Of(const std::string& path);

    const std::string& Path() const { return path_; }
    // Whether the path still names the same file, unchanged.
    bool Unchanged() const;
    std::uint64_t Size() const { return static_cast<std::uint64_t>(status_.st_size); }
    std::int64_t ModifiedNanoseconds() const {
        return static_cast<std::int64_t>(status_.st_mtim.tv_sec) * 1000000000 + status_.st_mtim.tv_nsec;
    }
    // A hash of the file's first and last mebibyte, read when it was opened.
    std::uint64_t ContentDigest() const { return digest_; }

private:
    FileIdentity(std::string path, const struct stat& status, std::uint64_t digest)
        : path_(std::move(path)), status_(status), digest_(digest) {}
    static std::uint64_t DigestOf(const std::string& path, off_t size);

    std::string path_;
    struct stat status_ {};
    std::uint64_t digest_ = 0;
};

// What opening a video learns of it. The player makes it once for each open and shares it read-only
// (std::shared_ptr<const OpenedVideo>) with what shows the video's sound and cuts; a reader in a thread
// of its own keeps its share while it reads, so the picture times are held once however many read them.
struct OpenedVideo {
    FileIdentity file;
    // Every picture's time on mpv's clock and the frame numbers players give them; empty for a medium
    // without a picture.
    FrameGrid grid{};
    // The picture's display size, non-square pixels made square.
    PictureSize pictureSize{};
    // The stream heard.
    std::optional<int> soundStream{};
    double durationSeconds = 0;
    // The pictures' stream and its keyframes, as pictures, ascending.
    int videoStream = -1;
    std::vector<std::size_t> keyframes{};

    bool HasPicture() const { return grid.PictureCount() > 0; }
};

} // namespace framequill
