// Hand-written because the standard library no longer offers a supported
// UTF-8 checker (std::codecvt is deprecated) and the check is a few lines.

#include "crypto/utf8.h"

namespace kinfolio::crypto::utf8 {
namespace {

std::string invalid_at(std::size_t offset) {
    return "invalid utf-8 sequence at offset " + std::to_string(offset);
}

}  // namespace

std::expected<void, std::string> validate(std::span<const uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t lead = bytes[i];
        std::size_t length = 0;
        // The allowed range of the second byte narrows for some lead bytes to
        // rule out overlong forms, surrogates and code points past U+10FFFF.
        uint8_t second_min = 0x80;
        uint8_t second_max = 0xBF;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) second_min = 0xA0;
            if (lead == 0xED) second_max = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) second_min = 0x90;
            if (lead == 0xF4) second_max = 0x8F;
        } else {
            return std::unexpected(invalid_at(i));
        }
        if (i + length > bytes.size()) {
            return std::unexpected("incomplete utf-8 sequence at offset " + std::to_string(i));
        }
        for (std::size_t k = 1; k < length; ++k) {
            const uint8_t low = k == 1 ? second_min : 0x80;
            const uint8_t high = k == 1 ? second_max : 0xBF;
            if (bytes[i + k] < low || bytes[i + k] > high) {
                return std::unexpected(invalid_at(i));
            }
        }
        i += length;
    }
    return {};
}

}  // namespace kinfolio::crypto::utf8
