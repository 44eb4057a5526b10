/*
 * Finds where bytes stop being well-formed UTF-8 and puts a marker in place of bad ones. The
 * finder walks from one whole sequence to the next and stops at the first bad one; the replacer
 * calls it repeatedly on what is left.
 */
#include "text/utf8.h"

#include <cstdint>
#include <cstring>

namespace kinfolio::text {

std::optional<Utf8Error> find_utf8_error(std::string_view bytes) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = begin + bytes.size();
    const auto* p = begin;
    const auto error_here = [&](bool incomplete) {
        return Utf8Error{static_cast<std::size_t>(p - begin), incomplete};
    };
    while (p < end) {
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            // A set top bit in any of the eight bytes means non-ASCII; the byte order of the word
            // does not matter.
            if ((word & 0x8080808080808080ULL) != 0) {
                break;
            }
            p += 8;
        }
        if (p == end) {
            break;
        }
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        // Number of continuation bytes, and the allowed range of the first
        // one (narrowed to exclude overlong forms, surrogates and values
        // above U+10FFFF).
        std::ptrdiff_t continuation = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuation = 1;
        } else if (lead == 0xE0) {
            continuation = 2;
            low = 0xA0;
        } else if (lead == 0xED) {
            continuation = 2;
            high = 0x9F;
        } else if (lead >= 0xE1 && lead <= 0xEF) {
            continuation = 2;
        } else if (lead == 0xF0) {
            continuation = 3;
            low = 0x90;
        } else if (lead >= 0xF1 && lead <= 0xF3) {
            continuation = 3;
        } else if (lead == 0xF4) {
            continuation = 3;
            high = 0x8F;
        } else {
            return error_here(false);  // a continuation byte, C0/C1 or F5..FF in lead position
        }
        // A sequence needs continuation + 1 bytes: E4 B8 at the end leaves 2 with continuation 2,
        // so it is incomplete. This also keeps the reads of p[1] and p[i] in bounds.
        if (end - p <= continuation) {
            return error_here(true);
        }
        // ED A0 80 would encode the surrogate U+D800: A0 lies above the 9F limit and is refused.
        if (p[1] < low || p[1] > high) {
            return error_here(false);
        }
        for (std::ptrdiff_t i = 2; i <= continuation; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                return error_here(false);
            }
        }
        p += continuation + 1;
    }
    return std::nullopt;
}

std::string replace_invalid_utf8(std::string_view bytes) {
    std::string valid;
    valid.reserve(bytes.size());
    while (!bytes.empty()) {
        const auto error = find_utf8_error(bytes);
        if (!error) {
            valid.append(bytes);
            break;
        }
        valid.append(bytes.substr(0, error->offset));
        valid.append("\xEF\xBF\xBD");  // U+FFFD
        // Dropping one byte guarantees progress, and the rest is scanned afresh. A cut-off E4 B8
        // yields two U+FFFD: one for E4, one for B8, by then a stray continuation byte.
        bytes.remove_prefix(error->offset + 1);
    }
    return valid;
}

}  // namespace kinfolio::text
