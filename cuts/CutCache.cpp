/*
 * Saves one float per picture of a video to a cache file and reads it back only for the same
 * video. EncodeCutCache writes a mark, a version, the encoded key, a count, the floats and then a
 * ContentHash of all of those bytes. DecodeCutCache checks the trailing hash first, then reads
 * each field in the same order, and returns nullopt on any mismatch, short read or leftover byte.
 * CutCachePath builds the file's name from the key, and SaveCutCache writes to a temporary file
 * that is renamed over the target.
 */
#include "cuts/CutCache.h"

#include "script/ContentHash.h"
#include "script/FileWriting.h"
#include "script/StoreFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace framequill {
namespace {

constexpr std::string_view kMark = "framequill cuts\n";
// 2: the key holds the file's content digest.
constexpr std::uint32_t kVersion = 2;

// Copies the raw bytes in host order and width with no tag, so a reader must take the same types
// in the same order.
template <typename Number> void Append(std::string& bytes, Number number) {
    char raw[sizeof number];
    std::memcpy(raw, &number, sizeof number);
    bytes.append(raw, sizeof number);
}

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    // When fewer than sizeof(Number) bytes remain it returns nullopt and consumes nothing, so a
    // truncated body fails instead of reading past the end.
    template <typename Number> std::optional<Number> Take() {
        if (bytes_.size() < sizeof(Number))
            return std::nullopt;
        Number number;
        std::memcpy(&number, bytes_.data(), sizeof number);
        bytes_.remove_prefix(sizeof number);
        return number;
    }
    std::optional<std::string_view> Take(std::size_t count) {
        if (bytes_.size() < count)
            return std::nullopt;
        const std::string_view taken = bytes_.substr(0, count);
        bytes_.remove_prefix(count);
        return taken;
    }
    bool AtEnd() const { return bytes_.empty(); }

private:
    std::string_view bytes_;
};

// The path is length-prefixed so its bytes cannot merge with the numbers after it; the same bytes
// are written into the file, compared on decode and passed to the store name.
std::string EncodeKey(const CutCacheKey& key) {
    std::string bytes;
    Append(bytes, static_cast<std::uint64_t>(key.path.size()));
    bytes += key.path;
    Append(bytes, key.size);
    Append(bytes, key.modifiedNanoseconds);
    Append(bytes, static_cast<std::int32_t>(key.stream));
    Append(bytes, key.pictures);
    Append(bytes, key.contentDigest);
    return bytes;
}

} // namespace

CutCacheKey CutCacheKeyOf(const OpenedVideo& video) {
    const FileIdentity& file = video.file;
    return {file.Path(),
            file.Size(),
            file.ModifiedNanoseconds(),
            video.videoStream,
            video.grid.PictureCount(),
            file.ContentDigest()};
}

std::string EncodeCutCache(const CutCacheKey& key, const std::vector<float>& differences) {
    std::string bytes(kMark);
    Append(bytes, kVersion);
    bytes += EncodeKey(key);
    Append(bytes, static_cast<std::uint64_t>(differences.size()));
    for (const float difference : differences)
        Append(bytes, difference);
    Append(bytes, ContentHash(bytes));
    return bytes;
}

std::optional<std::vector<float>> DecodeCutCache(std::string_view bytes, const CutCacheKey& key) {
    if (bytes.size() < sizeof(std::uint64_t))
        return std::nullopt;
    // The last 8 bytes hold the hash; for a 100-byte input the body is bytes 0 to 91 and the hash
    // is bytes 92 to 99.
    const std::string_view body = bytes.substr(0, bytes.size() - sizeof(std::uint64_t));
    Reader checksum(bytes.substr(body.size()));
    if (checksum.Take<std::uint64_t>() != ContentHash(body))
        return std::nullopt;
    Reader reader(body);
    const std::string expectedKey = EncodeKey(key);
    if (reader.Take(kMark.size()) != kMark || reader.Take<std::uint32_t>() != kVersion ||
        reader.Take(expectedKey.size()) != expectedKey)
        return std::nullopt;
    const auto count = reader.Take<std::uint64_t>();
    // The count must equal the key's picture count, so the reserve below is bounded by the key
    // rather than by whatever the file says.
    if (count != key.pictures)
        return std::nullopt;
    std::vector<float> differences;
    differences.reserve(*count);
    for (std::uint64_t i = 0; i < *count; ++i) {
        const auto difference = reader.Take<float>();
        if (!difference)
            return std::nullopt;
        differences.push_back(*difference);
    }
    // Bytes left after the last float mean the file does not match this layout, so it is rejected.
    if (!reader.AtEnd())
        return std::nullopt;
    return differences;
}

std::filesystem::path CutCacheFolder() {
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}

std::filesystem::path CutCachePath(const std::filesystem::path& folder, const CutCacheKey& key) {
    return folder /
           HashedStoreName(std::filesystem::path(key.path).filename().string(), EncodeKey(key), ".cuts");
}

std::optional<std::vector<float>> LoadCutCache(const std::filesystem::path& file, const CutCacheKey& key) {
    const StoreOpening opening = OpenStore(file, O_RDONLY);
    if (!opening.file)
        return std::nullopt;
    const auto bytes = ReadWhole(opening.file.Get());
    if (!bytes)
        return std::nullopt;
    return DecodeCutCache(*bytes, key);
}

bool SaveCutCache(const std::filesystem::path& file, const CutCacheKey& key,
                  const std::vector<float>& differences) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        return false;
    // Another instance may be writing the same cache.
    const std::string temporary = file.string() + "." + std::to_string(::getpid()) + ".saving";
    // The temporary name includes the process id, so two instances saving at once write to
    // different files.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, EncodeCutCache(key, differences));
    const bool closed = ::close(fd) == 0;
    // The rename happens only after the write and the close both succeed, so the target path never
    // holds a partly written file; on failure the temporary file is removed.
    if (!written || !closed || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace framequill
