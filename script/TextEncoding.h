#pragma once

#include <string>
#include <string_view>

namespace framequill {

// Script lines are bytes, never changed by reading them. Where they are shown or written as text, valid
// UTF-8 is UTF-8 and anything else is Windows-1252 (whose five unassigned bytes stay the C1 controls):
//   "caf\xc3\xa9" stays as it is; "caf\xe9 \x80" becomes "caf\xc3\xa9 \xe2\x82\xac".
std::string AsUtf8(std::string_view bytes);

// Whether the bytes are valid UTF-8 (overlong forms and surrogates are not).
bool IsUtf8(std::string_view bytes);

// Appends one character as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// UTF-16 text (without its mark) as UTF-8, and back; a pair of surrogates is one character. Throws Error
// for an odd number of bytes.   "\x41\x00\x3D\xD8\x00\xDE" (little-endian) <-> "A\xF0\x9F\x98\x80"
std::string Utf16AsUtf8(std::string_view bytes, bool bigEndian);
std::string Utf8AsUtf16(std::string_view text, bool bigEndian);

} // namespace framequill
