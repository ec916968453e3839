#pragma once

#include "media/OpenedVideo.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framequill {

// What the pictures' differences were read from: a file as it was, and one of its video streams. The
// digest of its bytes tells apart a file replaced by another of the same name, size and time.
struct CutCacheKey {
    std::string path;
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    int stream = 0;
    std::uint64_t pictures = 0;
    std::uint64_t contentDigest = 0;

    bool operator==(const CutCacheKey&) const = default;
};

// The key of an opened video's picture stream, as the open found the file.
CutCacheKey CutCacheKeyOf(const OpenedVideo& video);

// The cache of a video's picture differences, so that a second open shows every cut at once: a mark and a
// version, the key, every picture's difference (NaN for one not read yet) and a checksum of all before
// it. Bytes of another version, of another key, cut short or damaged are no cache: they are read as none
// and written anew.
std::string EncodeCutCache(const CutCacheKey& key, const std::vector<float>& differences);
std::optional<std::vector<float>> DecodeCutCache(std::string_view bytes, const CutCacheKey& key);

// $XDG_CACHE_HOME/framequill, or ~/.cache/framequill.
std::filesystem::path CutCacheFolder();
// The file in a folder that keeps a key's differences.
std::filesystem::path CutCachePath(const std::filesystem::path& folder, const CutCacheKey& key);
// None for anything but a readable regular file of the key's differences; never blocks.
std::optional<std::vector<float>> LoadCutCache(const std::filesystem::path& file, const CutCacheKey& key);
// Written whole under another name and then renamed, so that a reader never meets half a cache; false
// when it could not be written, which costs only a second reading.
bool SaveCutCache(const std::filesystem::path& file, const CutCacheKey& key,
                  const std::vector<float>& differences);

} // namespace framequill
