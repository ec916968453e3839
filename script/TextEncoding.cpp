/*
 * Converts raw script bytes to text and between UTF-8 and UTF-16. AsUtf8 uses IsUtf8 as its gate:
 * valid UTF-8 passes through unchanged, and anything else is read byte by byte as Windows-1252.
 * The UTF-16 conversions work one code point at a time. NextCharacter decodes UTF-8, and
 * AppendUtf8 and AppendUtf16 encode each point. Nothing here keeps state between calls.
 */
#include "TextEncoding.h"

#include "Errors.h"

#include <array>

namespace framequill {
namespace {

// What Windows-1252 maps 0x80 to 0x9F to; the undefined five stay as the C1 controls.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// A code point at or above 0x10000 becomes a surrogate pair: U+1F600 less 0x10000 is 0xF600, which
// splits into 0xD83D and 0xDE00. Each unit is written with its bytes in the chosen order.
void AppendUtf16(std::string& out, char32_t c, bool bigEndian) {
    const auto unit = [&](char16_t u) {
        const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    if (c >= 0x10000) {
        c -= 0x10000;
        unit(static_cast<char16_t>(0xD800 + (c >> 10)));
        unit(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        unit(static_cast<char16_t>(c));
    }
}

// The next character of UTF-8 text, moving past it.
char32_t NextCharacter(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte's range alone decides the length, and the mask keeps its payload bits: 0x1F
    // for two bytes, 0x0F for three, 0x07 for four.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length && at + i < text.size(); ++i)
        c = c << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    // A sequence cut short by the end of the text contributes fewer bits, and `at` may then pass
    // the text's size, which ends the caller's loop.
    at += length;
    return c;
}

} // namespace

bool IsUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = lead < 0x80         ? 1
                                   : (lead >> 5) == 6  ? 2
                                   : (lead >> 4) == 14 ? 3
                                   : (lead >> 3) == 30 ? 4
                                                       : 0;
        // A length of 0 means a continuation byte or 0xF8 and up in lead position. Leads 0xC0 and
        // 0xC1 could only start overlong two-byte forms, and leads above 0xF4 only points past
        // U+10FFFF.
        if (length == 0 || i + length > bytes.size() || (length == 2 && lead < 0xC2) || lead > 0xF4)
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        if (length >= 3) {
            const auto second = static_cast<unsigned char>(bytes[i + 1]);
            // The second byte's narrower ranges exclude overlong three- and four-byte forms, the
            // surrogates under 0xED, and points past U+10FFFF under 0xF4.
            if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
                (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
                return false;
        }
        i += length;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string AsUtf8(std::string_view bytes) {
    if (IsUtf8(bytes))
        return std::string(bytes);
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Outside 0x80 to 0x9F, every Windows-1252 byte equals its code point, so only that range
        // needs the table: 0xE9 becomes U+00E9, written as C3 A9.
        AppendUtf8(out, byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte);
    }
    return out;
}

std::string Utf16AsUtf8(std::string_view bytes, bool bigEndian) {
    // The length is checked before any output, so half a unit yields no partial text.
    if (bytes.size() % 2 != 0)
        throw Error("The file starts as UTF-16 text but ends in half a character");
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const auto byte = [&](std::size_t at) {
            return static_cast<unsigned char>(bytes[at]);
        };
        const auto unitAt = [&](std::size_t at) {
            return static_cast<char32_t>(bigEndian ? byte(at) << 8 | byte(at + 1)
                                                   : byte(at + 1) << 8 | byte(at));
        };
        char32_t c = unitAt(i);
        // The `i + 3` test makes sure a whole second unit remains. A unit without a following low
        // surrogate is appended as its own value.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // 0xD83D followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600, and `i`
                // skips the second unit.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::string Utf8AsUtf16(std::string_view text, bool bigEndian) {
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t at = 0; at < text.size();)
        AppendUtf16(out, NextCharacter(text, at), bigEndian);
    return out;
}

} // namespace framequill
