// create_password_hash and verify_password: the Argon2 PHC-string verifier,
// made and checked with the reference implementation (libargon2).

#include <optional>
#include <string>

#include "crypto/argon2_parameters.h"
#include "crypto/key_handling.h"
#include "crypto/phc_string.h"

namespace kinfolio::crypto {
namespace {

namespace params = argon2_parameters;

AppError parse_error(const std::string& message) {
    return AppError::crypto("哈希解析失败: " + message);
}

std::optional<argon2_type> argon2_variant(std::string_view identifier) {
    if (identifier == "argon2id")
        return Argon2_id;
    if (identifier == "argon2i")
        return Argon2_i;
    if (identifier == "argon2d")
        return Argon2_d;
    return std::nullopt;
}

// The decimal value of `text`, or nothing when it is not a plain number of
// at most 19 digits (libargon2's own decoder refuses those later).
std::optional<uint64_t> decimal(std::string_view text) {
    if (text.empty() || text.size() > 19) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

// Refuses costs above the ceiling before anything is computed.
Result<void> check_costs(std::string_view verifier) {
    for (const auto& [name, value] : phc::parameters_of(verifier)) {
        uint64_t ceiling = 0;
        if (name == "m") {
            ceiling = params::kMaxMemoryKiB;
        } else if (name == "t") {
            ceiling = params::kMaxPasses;
        } else if (name == "p") {
            ceiling = params::kMaxLanes;
        } else {
            continue;
        }
        const auto number = decimal(value);
        if (!number || *number > ceiling) {
            return fail(parse_error("参数 " + std::string(name) + "=" + std::string(value) + " 超出上限 " +
                                    std::to_string(ceiling)));
        }
    }
    return {};
}

}  // namespace

Result<std::string> create_password_hash(std::string_view password) {
    const std::vector<uint8_t> salt = random_bytes(params::kVerifierSaltLength);
    std::string encoded(argon2_encodedlen(params::kPasses, params::kMemoryKiB, params::kLanes,
                                          params::kVerifierSaltLength, params::kOutputLength, params::kType),
                        '\0');
    // With no output buffer given, libargon2 keeps the raw hash internally,
    // writes only the PHC string and wipes the hash before returning.
    const int rc = argon2_hash(params::kPasses, params::kMemoryKiB, params::kLanes, password.data(),
                               password.size(), salt.data(), salt.size(), nullptr, params::kOutputLength,
                               encoded.data(), encoded.size(), params::kType, params::kVersion);
    if (rc != ARGON2_OK) {
        return fail(AppError::crypto(std::string("密码哈希失败: ") + argon2_error_message(rc)));
    }
    encoded.resize(encoded.find('\0'));
    return encoded;
}

// Parsing is in two layers: the PHC frame first, then the fields of an
// Argon2 string in libargon2's decoder. A string that fails either is
// unreadable (an error, not false). A readable string of another
// algorithm, or whose parameters libargon2 refuses to run (a salt under 8
// bytes, a memory cost below its minimum...), cannot be recomputed: false.
// argon2i and argon2d verifiers are recomputed with their own variant.
// Costs above the ceiling of argon2_parameters.h make the string unreadable.
Result<bool> verify_password(std::string_view password, std::string_view verifier) {
    const auto identifier = phc::parse_identifier(verifier);
    if (!identifier) {
        return fail(parse_error(identifier.error()));
    }
    const auto variant = argon2_variant(*identifier);
    if (!variant) {
        return false;
    }
    KF_TRY(check_costs(verifier));

    // The frame check has ruled out NUL characters, at which libargon2 (reading
    // a C string) would otherwise silently stop.
    const std::string encoded(verifier);
    const int rc = argon2_verify(encoded.c_str(), password.data(), password.size(), *variant);
    switch (rc) {
        case ARGON2_OK:
            return true;
        case ARGON2_DECODING_FAIL:
        case ARGON2_DECODING_LENGTH_FAIL:
            return fail(parse_error(argon2_error_message(rc)));
        default:  // ARGON2_VERIFY_MISMATCH, or parameters the hasher refuses
            return false;
    }
}

}  // namespace kinfolio::crypto
