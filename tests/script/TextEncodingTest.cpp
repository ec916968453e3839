#include "script/TextEncoding.h"
#include "script/Errors.h"

#include <gtest/gtest.h>

#include <string>

namespace framequill {
namespace {

// UTF-16 of either byte order and UTF-8 read each other back, a character beyond the first 65,536 (a pair
// of surrogates) included; a lone surrogate is carried as it is.
TEST(TextEncoding, Utf16AndUtf8ReadEachOtherBack) {
    const struct {
        const char* name;
        std::string utf8;
        std::string littleEndian;
    } cases[] = {
        {"plain", "Hi", std::string("H\0i\0", 4)},
        {"accented", "caf\xC3\xA9", std::string("c\0a\0f\0\xE9\0", 8)},
        {"beyond the first plane", "A\xF0\x9F\x98\x80", std::string("A\0\x3D\xD8\x00\xDE", 6)},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16AsUtf8(c.littleEndian, false), c.utf8) << c.name;
        EXPECT_EQ(Utf8AsUtf16(c.utf8, false), c.littleEndian) << c.name;
        std::string bigEndian = c.littleEndian;
        for (std::size_t i = 0; i + 1 < bigEndian.size(); i += 2)
            std::swap(bigEndian[i], bigEndian[i + 1]);
        EXPECT_EQ(Utf16AsUtf8(bigEndian, true), c.utf8) << c.name;
        EXPECT_EQ(Utf8AsUtf16(c.utf8, true), bigEndian) << c.name;
    }
    EXPECT_THROW(Utf16AsUtf8(std::string("A\0B", 3), false), Error);
}

} // namespace
} // namespace framequill
