/*
 * Exercises three pieces: luma thumbnails and the difference score between two of them, the cut
 * detector that turns per-picture differences into cut positions, and the cut cache that stores
 * those differences on disk. Plane builds a padded 8-bit picture and hands it to
 * LumaThumbnail::Of. CutScores is filled with Put and asked for Cuts at a CutThreshold. Unread
 * pictures travel as NaN from CutScores through EncodeCutCache and DecodeCutCache or SaveCutCache
 * and LoadCutCache, and a decode yields nothing unless the bytes are the whole cache of exactly
 * the given key.
 */
#include "cuts/CutScores.h"
#include "cuts/CutCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace framequill {
namespace {

// Marks a picture whose difference was never read; Put and the cache must keep it distinct from
// any real score, zero included.
constexpr float kUnread = std::numeric_limits<float>::quiet_NaN();

// A picture of one luma value whose rows lie stride bytes apart, so padding after each row sits in
// the buffer but outside the picture.
struct Plane {
    int width, height, stride;
    std::vector<std::uint8_t> samples;

    // With padding the stride grows past the width: 200 wide with 56 padding gives a stride of 256
    // and 256 × 100 = 25,600 samples.
    Plane(int w, int h, std::uint8_t value, int padding = 0)
        : width(w), height(h), stride(w + padding), samples(static_cast<std::size_t>(stride * h), value) {}
    // Addresses the padded buffer, so x below width reaches the picture and x from width to stride
    // reaches padding.
    std::uint8_t& At(int x, int y) { return samples[static_cast<std::size_t>(y * stride + x)]; }
    LumaThumbnail Thumbnail() const { return LumaThumbnail::Of(samples.data(), stride, width, height); }
};

TEST(LumaThumbnail, DifferenceRunsFromAlikeToBlackAgainstWhite) {
    const Plane black(1920, 1080, 0), white(1920, 1080, 255), grey(640, 360, 128);
    EXPECT_FLOAT_EQ(black.Thumbnail().DifferenceFrom(black.Thumbnail()), 0);
    EXPECT_FLOAT_EQ(black.Thumbnail().DifferenceFrom(white.Thumbnail()), 100);
    // Grey 128 against black is 128 / 255 of the full range, about 50.2 on the 0 to 100 scale.
    EXPECT_NEAR(grey.Thumbnail().DifferenceFrom(black.Thumbnail()), 50.2, 0.1);
    // Sizes need not match: the grid is the same for every picture.
    EXPECT_NEAR(grey.Thumbnail().DifferenceFrom(Plane(1920, 1080, 128).Thumbnail()), 0, 0.01);
}

TEST(LumaThumbnail, ReadsEveryRowFromItsStrideAndNoPaddingBetween) {
    // The padding at each row's end is bright; the picture is black.
    Plane padded(200, 100, 0, 56);
    // Only columns from width up to stride are set, the bytes a thumbnail must skip.
    for (int y = 0; y < padded.height; ++y)
        for (int x = padded.width; x < padded.stride; ++x)
            padded.samples[static_cast<std::size_t>(y * padded.stride + x)] = 255;
    // Had the thumbnail read any padding, it would differ from the unpadded black plane.
    EXPECT_FLOAT_EQ(padded.Thumbnail().DifferenceFrom(Plane(200, 100, 0).Thumbnail()), 0);
}

TEST(LumaThumbnail, NoiseAndSmallMotionDifferLittleAndANewPictureMuch) {
    // A fixed seed makes the noise, and so the measured difference, the same on every run.
    std::srand(5);
    Plane first(640, 360, 0), noisy(640, 360, 0), moved(640, 360, 0), other(640, 360, 0);
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            // Vertical bars 40 pixels wide.
            const std::uint8_t bar = (x / 40) % 2 ? 200 : 40;
            first.At(x, y) = bar;
            // rand() % 31 - 15 spans -15 to 15 around the bar, clamped into the 0 to 255 a sample
            // holds.
            noisy.At(x, y) = static_cast<std::uint8_t>(std::clamp(bar + std::rand() % 31 - 15, 0, 255));
            // Adding 2 to x moves every bar edge two pixels left, for example from 40 to 38.
            moved.At(x, y) = (((x + 2) / 40) % 2) ? 200 : 40;
            // The same two levels in horizontal bars: equal overall brightness, a different
            // layout.
            other.At(x, y) = (y / 40) % 2 ? 200 : 40;
        }
    EXPECT_LT(first.Thumbnail().DifferenceFrom(noisy.Thumbnail()), 1);
    EXPECT_LT(first.Thumbnail().DifferenceFrom(moved.Thumbnail()), 5);
    EXPECT_GT(first.Thumbnail().DifferenceFrom(other.Thumbnail()), 25);
}

TEST(LumaThumbnail, APictureSmallerThanTheGridStillCounts) {
    // A picture smaller than the sampling grid, down to a single pixel, must still reach the full
    // 100.
    EXPECT_FLOAT_EQ(Plane(8, 4, 0).Thumbnail().DifferenceFrom(Plane(8, 4, 255).Thumbnail()), 100);
    EXPECT_FLOAT_EQ(Plane(1, 1, 0).Thumbnail().DifferenceFrom(Plane(1, 1, 255).Thumbnail()), 100);
}

struct CutCase {
    const char* name;
    std::vector<float> differences;
    std::vector<std::size_t> cuts;
};

// At the Normal threshold.
const CutCase kCutCases[] = {
    {"a still shot", {0, 0, 0, 0, 0}, {}},
    {"a steady pan differs a little at every picture", {0, 4, 4, 5, 4, 4, 5}, {}},
    {"a hard cut", {0, 1, 1, 30, 1, 1}, {3}},
    {"a cut during a pan stands out of the pan", {0, 8, 8, 40, 8, 8}, {3}},
    {"a cut to a look-alike shot", {0, 0.5F, 0.5F, 5, 0.5F}, {3}},
    {"a fade differs a little, steadily", {0, 2, 3, 3, 3, 3, 2, 0}, {}},
    // 5% of the picture from black to white, in a still shot: it rises from nothing, but is small.
    {"a caption appearing in a still shot", {0, 0.1F, 0.1F, 4.3F, 0.1F, 0.1F}, {}},
    {"a lamp switched on and off in a dim shot", {0, 0.3F, 0.3F, 3.8F, 0.3F, 3.5F, 0.3F}, {}},
    {"a shot whose second picture differs almost as much", {0, 1, 30, 32, 20, 5}, {2}},
    {"a flash counts, the picture after it does not", {0, 1, 40, 40, 1}, {2}},
    {"the last picture", {0, 1, 1, 50}, {3}},
    {"two cuts two pictures apart", {0, 1, 30, 1, 30, 1}, {2, 4}},
    {"the first two pictures start no cut", {90, 90, 0, 0}, {}},
    {"a picture after an unread one has no score yet", {0, 1, 30, kUnread, 30, 1, 30}, {2, 6}},
};

// Lets gtest print a failing case by its name rather than by its bytes.
void PrintTo(const CutCase& cutCase, std::ostream* out) {
    *out << cutCase.name;
}

class CutScoresCases : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutScoresCases, CutsAreThePicturesThatStandOut) {
    // Sized to the sequence so that the Put at 0 reads every picture.
    CutScores scores(GetParam().differences.size());
    scores.Put(0, GetParam().differences);
    EXPECT_EQ(scores.Cuts(CutThreshold(CutSensitivity::Normal)), GetParam().cuts);
}

INSTANTIATE_TEST_SUITE_P(Sequences, CutScoresCases, ::testing::ValuesIn(kCutCases), [](const auto& info) {
    std::string name = info.param.name;
    // Test names may hold only letters, digits and underscores, so "a hard cut" becomes
    // "a_hard_cut".
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

TEST(CutScores, SensitivityOrdersTheThresholds) {
    CutScores scores(8);
    // Peaks of 4, 8 and 20 at pictures 2, 4 and 6 over a background of 1: High takes all three,
    // Normal drops the 4 and Low keeps only the 20.
    scores.Put(0, std::vector<float>{0, 1, 4, 1, 8, 1, 20, 1});
    EXPECT_EQ(scores.Cuts(CutThreshold(CutSensitivity::High)), (std::vector<std::size_t>{2, 4, 6}));
    EXPECT_EQ(scores.Cuts(CutThreshold(CutSensitivity::Normal)), (std::vector<std::size_t>{4, 6}));
    EXPECT_EQ(scores.Cuts(CutThreshold(CutSensitivity::Low)), (std::vector<std::size_t>{6}));
}

TEST(CutScores, CountsWhatIsReadOnceAndKeepsFourBytesAPicture) {
    CutScores scores(10);
    scores.Put(2, std::vector<float>{1, 2, 3});
    scores.Put(3, std::vector<float>{2, 3, 4});
    // Past the end is dropped.
    scores.Put(9, std::vector<float>{1, 1});
    // A run that could not read a picture another run read leaves it read.
    scores.Put(2, std::vector<float>{kUnread, 7});
    EXPECT_EQ(scores.Differences()[2], 1.0F);
    EXPECT_EQ(scores.Differences()[3], 7.0F);
    // Pictures 2, 3, 4 and then 5 are read; of the Put at 9 only picture 9 fits; the NaN leaves
    // picture 2 at 1 while picture 3 takes the new 7. That makes 2, 3, 4, 5 and 9, five in all.
    EXPECT_EQ(scores.ReadCount(), 5U);
    EXPECT_TRUE(scores.IsRead(5));
    EXPECT_FALSE(scores.IsRead(6));
    // Rebuilding from the differences alone gives the same count, so unread entries survive as
    // NaN.
    EXPECT_EQ(CutScores::FromDifferences(scores.Differences()).ReadCount(), 5U);
    // Kept and cached at 4 bytes a picture: a two-hour film's 172,800 pictures cost 0.7 MB.
    CutCacheKey ten{"/a.mkv", 1, 2, 0, 10, 3}, twenty = ten;
    twenty.pictures = 20;
    // The keys differ only in picture count, so the 40-byte gap is ten more pictures at four bytes
    // each.
    EXPECT_EQ(EncodeCutCache(twenty, std::vector<float>(20)).size() -
                  EncodeCutCache(ten, scores.Differences()).size(),
              40U);
}

// Its fifth value is the picture count, 5, matching the five differences used below.
const CutCacheKey kKey{"/films/a.mkv", 123456789, 1700000000123456789, 0, 5};

TEST(CutCache, KeepsEveryDifferenceUnreadOnesIncluded) {
    const std::vector<float> differences{0, 1.5F, kUnread, 40, 0.25F};
    const auto decoded = DecodeCutCache(EncodeCutCache(kKey, differences), kKey);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 5U);
    EXPECT_EQ((*decoded)[1], 1.5F);
    // NaN never compares equal, so the unread entry is checked with isnan.
    EXPECT_TRUE(std::isnan((*decoded)[2]));
    EXPECT_EQ((*decoded)[4], 0.25F);
}

TEST(CutCache, BytesThatAreNotThisKeysWholeCacheAreNone) {
    const std::vector<float> differences{0, 1, 2, 3, 4};
    const std::string bytes = EncodeCutCache(kKey, differences);
    std::string damaged = bytes;
    // One flipped bit in the middle must be enough for the decode to yield nothing.
    damaged[damaged.size() / 2] ^= 0x10;
    std::string otherVersion = bytes;
    // Overwrites the byte just after the leading text line.
    otherVersion[std::string_view("framequill cuts\n").size()] = 1;
    CutCacheKey rewritten = kKey;
    rewritten.modifiedNanoseconds += 1;
    CutCacheKey otherStream = kKey;
    otherStream.stream = 1;
    CutCacheKey otherContent = kKey;
    otherContent.contentDigest ^= 1;
    CutCacheKey otherCount = kKey;
    otherCount.pictures = 6;
    EXPECT_FALSE(DecodeCutCache("", kKey));
    // Losing a single trailing byte, or all but the first 20, also yields nothing.
    EXPECT_FALSE(DecodeCutCache(bytes.substr(0, bytes.size() - 1), kKey));
    EXPECT_FALSE(DecodeCutCache(bytes.substr(0, 20), kKey));
    EXPECT_FALSE(DecodeCutCache(damaged, kKey));
    EXPECT_FALSE(DecodeCutCache(otherVersion, kKey));
    EXPECT_FALSE(DecodeCutCache(bytes, rewritten));
    EXPECT_FALSE(DecodeCutCache(bytes, otherStream));
    EXPECT_FALSE(DecodeCutCache(bytes, otherContent));
    // A different picture count in either the bytes or the key is a mismatch in both directions.
    EXPECT_FALSE(DecodeCutCache(EncodeCutCache(kKey, {0, 1, 2, 3, 4, 5}), otherCount));
    EXPECT_FALSE(DecodeCutCache(EncodeCutCache(otherCount, {0, 1, 2, 3, 4, 5}), kKey));
}

TEST(CutCache, SavedInTheCacheFolderAndReadBackAndASecondSaveReplacesIt) {
    // A per-process folder keeps concurrent runs from sharing a cache.
    const auto folder = std::filesystem::temp_directory_path() / ("cut-cache-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    // The folder follows XDG_CACHE_HOME with a framequill subfolder.
    EXPECT_EQ(CutCacheFolder(), folder / "framequill");
    const auto file = CutCachePath(CutCacheFolder(), kKey);
    EXPECT_EQ(file.parent_path(), folder / "framequill");
    EXPECT_FALSE(LoadCutCache(file, kKey));
    ASSERT_TRUE(SaveCutCache(file, kKey, {0, 1, 2, 3, 4}));
    // The second save replaces the first, and the load below sees 9 at picture 1.
    ASSERT_TRUE(SaveCutCache(file, kKey, {0, 9, 2, 3, 4}));
    EXPECT_EQ(LoadCutCache(file, kKey), (std::vector<float>{0, 9, 2, 3, 4}));
    // Only the cache itself stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "framequill"),
                            std::filesystem::directory_iterator()),
              1);
    // Another key, another file.
    CutCacheKey other = kKey;
    other.stream = 2;
    EXPECT_NE(CutCachePath(CutCacheFolder(), other), file);
    std::filesystem::remove_all(folder);
}

TEST(CutCache, AnythingButARegularFileUnderItsNameIsNoCacheAndIsNeverWaitedOn) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("cut-cache-kinds-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto file = CutCachePath(folder, kKey);
    // Each maker puts a FIFO, a folder or a link to an endless device under the cache name; a load
    // that opened and read it could block or never end.
    const std::function<void()> makers[] = {
        [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
        [&] { std::filesystem::create_directory(file); },
        [&] { std::filesystem::create_symlink("/dev/zero", file); },
    };
    for (const auto& make : makers) {
        make();
        EXPECT_FALSE(LoadCutCache(file, kKey));
        // Removed each time so the next maker can create its own kind under the same name.
        std::filesystem::remove_all(file);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace framequill
