#include "db/utf8.h"

#include <cstdint>
#include <cstring>

namespace kinfolio {

// Written by hand: the core links no library with a UTF-8 checker, and the
// check runs on every text column of every listed row, so it skips plain
// ASCII eight bytes at a time.
bool is_valid_utf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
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
            return false;  // a continuation byte, C0/C1 or F5..FF in lead position
        }
        if (end - p <= continuation) {
            return false;
        }
        if (p[1] < low || p[1] > high) {
            return false;
        }
        for (std::ptrdiff_t i = 2; i <= continuation; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                return false;
            }
        }
        p += continuation + 1;
    }
    return true;
}

}  // namespace kinfolio
