#pragma once

#include <span>
#include <string_view>

#include "commands/app_state.h"
#include "crypto/key_handling.h"
#include "hold_point.h"

namespace kinfolio::testing {

// A key derivation (for AppState::derive_key) that, once armed, stops its
// next call until released: a test locks while a command waits there,
// part-way through. Then it derives as crypto::derive_key does.
class HeldDerivation : public HoldPoint {
public:
    KeyDerivation derivation() {
        return [this](std::string_view password, std::span<const uint8_t> salt) {
            pass();
            return crypto::derive_key(password, salt);
        };
    }
};

}  // namespace kinfolio::testing
