/*
 * Brings report text to one plain form and reads strict decimal numbers from it.
 * normalized_report_text walks the UTF-8 input one code point at a time, maps typographic variants
 * to a single spelling, then joins number ranges with a regex pass over the result. plain_number
 * does no normalizing, so full-width digits must go through the first function before it.
 */
#include "labs/report_text.h"

#include <charconv>
#include <cstdint>
#include <regex>

namespace kinfolio::labs {
namespace {

// The code point starting at `text[index]` and its length in bytes; a byte
// that does not start a valid sequence is itself (length 1).
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t index) {
    const auto byte = static_cast<unsigned char>(text[index]);
    const std::size_t length = byte < 0x80           ? 1
                               : (byte >> 5) == 0x6  ? 2
                               : (byte >> 4) == 0xE  ? 3
                               : (byte >> 3) == 0x1E ? 4
                                                     : 0;
    // Covers ASCII, bytes that cannot lead a sequence and sequences cut off by the end of the
    // text. The length is at least 1, so the caller's loop always advances.
    if (length <= 1 || index + length > text.size()) {
        return {byte, 1};
    }
    // The mask keeps the payload bits of the lead byte, four for a three-byte sequence; each
    // following byte adds six. EF BC 95 gives 0xFF15, the full-width "５".
    char32_t point = byte & (0x7F >> length);
    for (std::size_t offset = 1; offset < length; ++offset) {
        const auto next = static_cast<unsigned char>(text[index + offset]);
        if ((next & 0xC0) != 0x80) {
            return {byte, 1};
        }
        point = (point << 6) | (next & 0x3F);
    }
    return {point, length};
}

}  // namespace

std::string normalized_report_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size();) {
        const auto [point, length] = code_point_at(text, index);
        if (point >= 0xFF01 && point <= 0xFF5E) {
            // 0xFF15 - 0xFEE0 = 0x35, the ASCII "5".
            out += static_cast<char>(point - 0xFEE0);  // full-width ASCII
        } else if (point == 0x3000 || point == '\t' || point == 0x3001) {
            out += ' ';
        } else if (point == '\r') {
            // dropped
        } else if (point == 0x00B5) {
            out += "μ";
        } else if (point == 0x2014 || point == 0x2013 || point == 0x2212 || point == 0x2015 ||
                   point == 0x301C) {
            out += '-';
        } else {
            out.append(text.substr(index, length));
        }
        index += length;
    }
    // A range printed "3.5 ~ 9.5", "3.5--9.5" or "3.5至9.5" reads "3.5-9.5".
    static const std::regex kBetween(R"((\d)\s*(?:-+|~|至)\s*(\d))");
    // A digit is required on both sides, so the dash in "阴性(-)" stays as it is. Dropping the
    // spaces also keeps a range in one piece for callers that split at spaces.
    return std::regex_replace(out, kBetween, "$1-$2");
}

std::optional<double> plain_number(std::string_view text) {
    if (text.empty() || text.front() == '.' || text.back() == '.') {
        return std::nullopt;
    }
    bool point = false;
    for (const char c : text) {
        if (c == '.') {
            if (point) {
                return std::nullopt;
            }
            point = true;
        } else if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    // The loop above has already refused signs, exponents and words such as "inf", some of which
    // from_chars would accept.
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace kinfolio::labs
