#include "backup/json_string.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "backup/huge_pages.h"
#include "crypto/secret_bytes.h"
#include "text/utf8.h"

namespace kinfolio::json_string {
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

char* append_utf8(char* out, std::uint32_t code_point) {
    if (code_point < 0x80) {
        *out++ = static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code_point >> 6));
        *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (code_point >> 12));
        *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (code_point >> 18));
        *out++ = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
    }
    return out;
}

constexpr bool is_high_surrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool is_low_surrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Decodes the \u escape at `escape` ("uXXXX", after the backslash), with
// the low half that must follow a high surrogate, at `out`; answers how many
// input bytes it used (0 when refused) and moves `out` past what it wrote.
std::size_t decode_unicode_escape(std::string_view rest, char*& out) {
    const auto unit = hex4(rest.substr(1));
    if (!unit || is_low_surrogate(*unit)) {
        return 0;
    }
    std::uint32_t code_point = *unit;
    std::size_t used = 5;
    if (is_high_surrogate(*unit)) {
        // "uD83D\uDE00": the high half, a backslash, 'u' and the low half.
        if (rest.size() < 11 || rest[5] != '\\' || rest[6] != 'u') {
            return 0;
        }
        const auto low = hex4(rest.substr(7));
        if (!low || !is_low_surrogate(*low)) {
            return 0;
        }
        code_point = 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
        used = 11;
    }
    out = append_utf8(out, code_point);
    return used;
}

// The bytes of `word` the decoder must look at (a backslash, a quote, a
// control byte or a byte of a multi-byte sequence), each as its high bit.
// Only the lowest bit set is sure to mark such a byte (a borrow may set bits
// above it), which is all the decoder uses: where the first one is.
constexpr std::uint64_t bytes_to_look_at(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    const auto below = [&](std::uint64_t value, std::uint64_t limit) {
        return (value - kOnes * limit) & ~value & kHighBits;
    };
    return (word & kHighBits) | below(word, 0x20) | below(word ^ (kOnes * '"'), 1) |
           below(word ^ (kOnes * '\\'), 1);
}

constexpr bool is_plain(unsigned char byte) {
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

// Where decoding stopped: at the unescaped quote `in` points to (or at the
// end of the input when it has none), `written` bytes written; or refused.
struct Stop {
    const char* in;
    std::size_t written;
};

// Decodes from `in` up to the first unescaped quote or `end` into `out`, which
// has room for end - in bytes (escapes only ever shorten the text). `out` may
// be in the same buffer, at least eight bytes before `in`: every write then
// lands before what is still to be read, since no step writes more than it
// reads.
std::optional<Stop> decode_until_quote(const char* in, const char* const end, char* const out) {
    static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");
    char* at = out;
    for (;;) {
        // Eight bytes at a time are copied up to the first one that needs a
        // look (the copy past it is overwritten or cut off later).
        while (end - in >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, in, sizeof word);
            std::memcpy(at, in, sizeof word);
            const std::uint64_t marks = bytes_to_look_at(word);
            if (marks != 0) {
                const auto plain = static_cast<std::size_t>(std::countr_zero(marks) / 8);
                in += plain;
                at += plain;
                break;
            }
            in += 8;
            at += 8;
        }
        while (in < end && is_plain(static_cast<unsigned char>(*in))) {
            *at++ = *in++;
        }
        if (in == end || *in == '"') {
            return Stop{in, static_cast<std::size_t>(at - out)};
        }
        const auto byte = static_cast<unsigned char>(*in);
        if (byte >= 0x80) {
            // Every byte of a multi-byte sequence is 0x80 or above, so a run
            // of them is whole sequences or ill-formed (an escape or ASCII
            // byte inside a sequence cuts it off, as the parser finds too).
            const char* run_end = in;
            while (run_end < end && static_cast<unsigned char>(*run_end) >= 0x80) {
                ++run_end;
            }
            const std::string_view run(in, static_cast<std::size_t>(run_end - in));
            if (text::find_utf8_error(run)) {
                return std::nullopt;
            }
            std::memmove(at, in, run.size());  // decoding in place, the two may overlap
            at += run.size();
            in = run_end;
            continue;
        }
        if (byte != '\\' || end - in < 2) {
            return std::nullopt;  // a raw control byte, or a lone backslash at the end
        }
        switch (in[1]) {
            case '"':
            case '\\':
            case '/':
                *at++ = in[1];
                break;
            case 'b':
                *at++ = '\b';
                break;
            case 'f':
                *at++ = '\f';
                break;
            case 'n':
                *at++ = '\n';
                break;
            case 'r':
                *at++ = '\r';
                break;
            case 't':
                *at++ = '\t';
                break;
            case 'u': {
                const std::size_t used = decode_unicode_escape(
                    std::string_view(in + 1, static_cast<std::size_t>(end - in - 1)), at);
                if (used == 0) {
                    return std::nullopt;
                }
                in += 1 + used;
                continue;
            }
            default:
                return std::nullopt;
        }
        in += 2;
    }
}

// Decodes `input` up to its first unescaped quote into a string of its own;
// refused, or stopped where `stops_well` does not accept, leaves nothing
// (and wipes what was written: it may be part of a password).
template <typename StopsWell>
std::optional<std::pair<Stop, std::string>> decode_input(std::string_view input, StopsWell stops_well) {
    std::string out;
    std::optional<Stop> stop;
    out.resize_and_overwrite(input.size(), [&](char* buffer, std::size_t) {
        // A large value (a backup) is written once into fresh pages.
        advise_huge_pages(buffer, input.size());
        stop = decode_until_quote(input.data(), input.data() + input.size(), buffer);
        return stop ? stop->written : 0;
    });
    if (!stop || !stops_well(*stop)) {
        crypto::cleanse(out.data(), out.capacity());
        return std::nullopt;
    }
    return std::pair{*stop, std::move(out)};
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

std::optional<std::string> decode(std::string_view body) {
    const char* const end = body.data() + body.size();
    auto decoded = decode_input(body, [&](const Stop& stop) { return stop.in == end; });
    if (!decoded) {
        return std::nullopt;
    }
    return std::move(decoded->second);
}

std::optional<Literal> decode_literal(std::string_view text, std::size_t open) {
    const std::string_view input = text.substr(open + 1);
    const char* const end = input.data() + input.size();
    auto decoded = decode_input(input, [&](const Stop& stop) { return stop.in != end; });
    if (!decoded) {
        return std::nullopt;
    }
    auto& [stop, value] = *decoded;
    // The room taken was the rest of the text: given back when the text goes
    // on well past the literal (a second large value after it).
    const auto body_size = static_cast<std::size_t>(stop.in - input.data());
    if (input.size() - body_size > body_size / 8 + 4096) {
        std::string exact(value);
        // Past the decoded bytes only the last eight-byte copy wrote.
        crypto::cleanse(value.data(), std::min(value.capacity(), value.size() + 8));
        value = std::move(exact);
    }
    return Literal{static_cast<std::size_t>(stop.in - text.data()), std::move(value)};
}

std::optional<InPlace> decode_literal_in_place(std::span<char> buffer, std::size_t open) {
    if (open < 7 || open >= buffer.size()) {
        return std::nullopt;
    }
    const char* const end = buffer.data() + buffer.size();
    const std::optional<Stop> stop = decode_until_quote(buffer.data() + open + 1, end, buffer.data());
    if (!stop || stop->in == end) {
        return std::nullopt;
    }
    return InPlace{static_cast<std::size_t>(stop->in - buffer.data()), stop->written};
}

}  // namespace kinfolio::json_string
