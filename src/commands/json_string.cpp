#include "commands/json_string.h"

#include <algorithm>
#include <cstdint>

#include "crypto/secret_bytes.h"
#include "text/utf8.h"

namespace kinfolio::commands::json_string {
namespace {

// The value of four hex digits at the start of `digits`, or nothing.
std::optional<std::uint32_t> hex4(std::string_view digits) {
    if (digits.size() < 4) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char digit : digits.substr(0, 4)) {
        value <<= 4;
        if (digit >= '0' && digit <= '9') {
            value |= static_cast<std::uint32_t>(digit - '0');
        } else if (digit >= 'a' && digit <= 'f') {
            value |= static_cast<std::uint32_t>(digit - 'a' + 10);
        } else if (digit >= 'A' && digit <= 'F') {
            value |= static_cast<std::uint32_t>(digit - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return value;
}

void append_utf8(std::string& out, std::uint32_t code_point) {
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

constexpr bool is_high_surrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool is_low_surrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Decodes the \u escape at the start of `rest` ("uXXXX", after the
// backslash), with the low half that must follow a high surrogate, into
// `out`; answers how many bytes of `rest` it used, 0 when refused.
std::size_t decode_unicode_escape(std::string_view rest, std::string& out) {
    const auto unit = hex4(rest.substr(1));
    if (!unit || is_low_surrogate(*unit)) {
        return 0;
    }
    if (!is_high_surrogate(*unit)) {
        append_utf8(out, *unit);
        return 5;
    }
    // "uD83D\uDE00": the high half, a backslash, 'u' and the low half.
    if (rest.size() < 11 || rest[5] != '\\' || rest[6] != 'u') {
        return 0;
    }
    const auto low = hex4(rest.substr(7));
    if (!low || !is_low_surrogate(*low)) {
        return 0;
    }
    append_utf8(out, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
    return 11;
}

// A byte that ends a run copied as it is.
constexpr bool ends_run(unsigned char byte) {
    return byte == '\\' || byte == '"' || byte < 0x20;
}

}  // namespace

std::optional<std::size_t> closing_quote(std::string_view text, std::size_t open) {
    std::size_t at = open;
    for (;;) {
        at = text.find('"', at + 1);
        if (at == std::string_view::npos) {
            return std::nullopt;
        }
        // An odd run of backslashes before the quote escapes it: the run
        // cannot begin inside an earlier escape, whose backslash would be
        // part of the run.
        std::size_t backslashes = 0;
        while (at - backslashes > open + 1 && text[at - backslashes - 1] == '\\') {
            ++backslashes;
        }
        if (backslashes % 2 == 0) {
            return at;
        }
    }
}

namespace {

// decode() into `out`; false when refused.
bool decode_into(std::string_view body, std::string& out) {
    out.reserve(body.size());  // escapes only ever shorten the text
    std::size_t at = 0;
    while (at < body.size()) {
        const auto run_end =
            std::find_if(body.begin() + static_cast<std::ptrdiff_t>(at), body.end(),
                         [](char byte) { return ends_run(static_cast<unsigned char>(byte)); });
        const std::string_view run = body.substr(at, static_cast<std::size_t>(run_end - body.begin()) - at);
        // A run is checked alone: an escape inside a multi-byte sequence
        // leaves the sequence cut off, which the parser refuses too.
        if (text::find_utf8_error(run)) {
            return false;
        }
        out.append(run);
        at += run.size();
        if (at == body.size()) {
            break;
        }
        if (body[at] != '\\' || at + 1 == body.size()) {
            return false;  // a raw control byte or quote, or a lone backslash at the end
        }
        const char escaped = body[at + 1];
        static constexpr std::string_view kEscapes = "\"\\/bfnrt";
        static constexpr std::string_view kMeanings = "\"\\/\b\f\n\r\t";
        if (const auto simple = kEscapes.find(escaped); simple != std::string_view::npos) {
            out.push_back(kMeanings[simple]);
            at += 2;
        } else if (escaped == 'u') {
            const std::size_t used = decode_unicode_escape(body.substr(at + 1), out);
            if (used == 0) {
                return false;
            }
            at += 1 + used;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> decode(std::string_view body) {
    std::string out;
    if (!decode_into(body, out)) {
        // What was decoded before the fault may be part of a password.
        crypto::cleanse(out.data(), out.capacity());
        return std::nullopt;
    }
    return out;
}

}  // namespace kinfolio::commands::json_string
