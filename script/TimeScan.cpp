/*
 * Reads time stamps from subtitle text starting at a given position. ScanNumber reads one signed
 * decimal number, ScanClock chains such numbers with separator characters into milliseconds, and
 * each format's scanner chooses the separators and the unit of the last field. Each result keeps
 * where it began and ended, so a caller can continue scanning after it.
 */
#include "TimeScan.h"

#include <cctype>
#include <initializer_list>

namespace framequill {

std::optional<ScannedNumber> ScanNumber(std::string_view text, std::size_t at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    // `begin` is the first character after the whitespace, the sign included.
    ScannedNumber number{0, at, at};
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    const std::size_t digits = at;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        number.value = number.value * 10 + (text[at] - '0');
        // Digits past this bound make the whole number fail rather than stopping at a shorter
        // prefix.
        if (number.value > 999'999'999)
            return std::nullopt;
    }
    // A lone sign or a non-digit yields nothing.
    if (at == digits)
        return std::nullopt;
    number.value = negative ? -number.value : number.value;
    number.end = at;
    return number;
}

namespace {

// Numbers read as "%d" with one character of a set between each two (an empty set: any character), the
// last one counted in `unit` milliseconds and each before it worth sixty of the next, in seconds.
std::optional<ScannedTime> ScanClock(std::string_view text, std::size_t at,
                                     std::initializer_list<std::string_view> separators, int unit) {
    std::int64_t seconds = 0, last = 0;
    std::size_t begin = 0, index = 0;
    for (auto separator = separators.begin();; ++separator, ++index) {
        const auto number = ScanNumber(text, at);
        if (!number)
            return std::nullopt;
        if (index == 0)
            begin = number->begin;
        at = number->end;
        if (separator == separators.end()) {
            last = number->value;
            break;
        }
        // With SubRip's separators, "1:02:03,456" gives (1×60 + 2)×60 + 3 = 3723 seconds and a
        // last field of 456, so 3,723,456 ms in all.
        seconds = seconds * 60 + number->value;
        // An empty set accepts any character, so ASS's "0:01:02.50" reads 62 seconds plus 50 × 10
        // ms, giving 62,500 ms.
        if (at >= text.size() || (!separator->empty() && separator->find(text[at]) == std::string_view::npos))
            return std::nullopt;
        ++at;
    }
    return ScannedTime{seconds * 1000 + last * unit, begin, at};
}

} // namespace

std::optional<ScannedTime> ScanSubRipTime(std::string_view text, std::size_t at) {
    return ScanClock(text, at, {":", ":", ",."}, 1);
}

std::optional<ScannedTime> ScanWebVttTime(std::string_view text, std::size_t at) {
    // The hours form is tried first; "01:02.500" fails it at the dot and is then read as minutes
    // and seconds, giving 62,500 ms.
    if (auto time = ScanClock(text, at, {":", ":", "."}, 1))
        return time;
    return ScanClock(text, at, {":", "."}, 1);
}

std::optional<ScannedTime> ScanAssTime(std::string_view text, std::size_t at) {
    return ScanClock(text, at, {":", ":", ""}, 10);
}

} // namespace framequill
