/*
 * Encrypts and decrypts with AES-256-GCM through OpenSSL's EVP calls, either into a new buffer or
 * inside the caller's own. The public functions size or split the buffers and leave the cipher
 * work to seal_into and open_into. Both of those follow one order: key a fresh context, set the
 * nonce, feed the associated data, process the text, then produce or check the tag. Each step
 * hands its failure back as a CipherError and stops the rest. No context outlives its call; what
 * calls on a thread do share is OpenSSL's error queue, which is cleared at the start of keying and
 * after a message is read.
 */
#include "crypto/aes_gcm.h"

#include <algorithm>
#include <climits>
#include <memory>

#include <openssl/err.h>
#include <openssl/evp.h>

namespace kinfolio::crypto::aes_gcm {
namespace {

using ContextPtr = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// OpenSSL's text for the most recent error on this thread's queue, or
// `fallback` when it left none (a failed tag check, for one, leaves none).
std::string openssl_message(const char* fallback) {
    const unsigned long code = ERR_get_error();
    // Drops whatever else is queued, so a later failure that queues nothing gets its own fallback
    // and not a leftover of this one.
    ERR_clear_error();
    if (code == 0) {
        return fallback;
    }
    // ERR_error_string_n cuts a longer text to fit and still ends it with a null.
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// Used for the failures of keyed_context; everything after keying reports through operation_error.
std::unexpected<CipherError> keying_error(std::string message) {
    return std::unexpected(CipherError{CipherError::Stage::Keying, std::move(message)});
}

std::unexpected<CipherError> operation_error(std::string message) {
    return std::unexpected(CipherError{CipherError::Stage::Operation, std::move(message)});
}

// A context keyed for encryption or decryption; the nonce is set later.
std::expected<ContextPtr, CipherError> keyed_context(std::span<const uint8_t> key, bool encrypt) {
    // Errors left on this thread by earlier OpenSSL calls would otherwise be reported as the cause
    // of a failure here.
    ERR_clear_error();
    // OpenSSL is given only a pointer and reads 32 bytes from it, so a shorter key would be read
    // past its end.
    if (key.size() != kKeyLength) {
        return keying_error("AES-256 needs a 32-byte key, got " + std::to_string(key.size()) + " bytes");
    }
    // The deleter frees the context, and the key schedule in it, on every way out.
    ContextPtr context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context) {
        return keying_error(openssl_message("cannot allocate a cipher context"));
    }
    // Cipher, key and direction are fixed here with a null nonce, which lets a bad key be told
    // apart from a bad nonce.
    const int ok =
        EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nullptr, encrypt ? 1 : 0);
    if (ok != 1) {
        return keying_error(openssl_message("cannot key AES-256-GCM"));
    }
    return context;
}

// Twelve bytes is OpenSSL's default nonce length for GCM, so no length has to be set on the
// context first.
std::expected<void, CipherError> set_nonce(EVP_CIPHER_CTX* context, std::span<const uint8_t> nonce) {
    if (nonce.size() != kNonceLength) {
        return operation_error("the nonce must be 12 bytes, got " + std::to_string(nonce.size()));
    }
    // The null cipher and key and the direction -1 keep what keyed_context chose.
    if (EVP_CipherInit_ex(context, nullptr, nullptr, nullptr, nonce.data(), -1) != 1) {
        return operation_error(openssl_message("cannot set the nonce"));
    }
    return {};
}

// Feeds the associated data (nothing when empty) into the tag.
std::expected<void, CipherError> add_associated_data(EVP_CIPHER_CTX* context,
                                                     std::span<const uint8_t> associated_data) {
    if (associated_data.empty()) {
        return {};
    }
    // OpenSSL takes lengths as int; a larger size would change value in the cast below.
    if (associated_data.size() > static_cast<std::size_t>(INT_MAX)) {
        return operation_error("the associated data is too long");
    }
    int written = 0;
    // A null output pointer marks the input as associated data. This has to come after the nonce
    // and before any text.
    if (EVP_CipherUpdate(context, nullptr, &written, associated_data.data(),
                         static_cast<int>(associated_data.size())) != 1) {
        return operation_error(openssl_message("cannot add the associated data"));
    }
    return {};
}

}  // namespace

namespace {

// Seals `plaintext` into `sealed` (plaintext.size() + kTagLength bytes,
// whose start may be `plaintext` itself: OpenSSL's GCM encrypts in place).
std::expected<void, CipherError> seal_into(std::span<const uint8_t> key, std::span<const uint8_t> nonce,
                                           std::span<const uint8_t> plaintext,
                                           std::span<const uint8_t> associated_data, uint8_t* sealed) {
    auto context = keyed_context(key, true);
    if (!context) {
        return std::unexpected(context.error());
    }
    if (auto nonce_set = set_nonce(context->get(), nonce); !nonce_set) {
        return std::unexpected(nonce_set.error());
    }
    if (auto added = add_associated_data(context->get(), associated_data); !added) {
        return std::unexpected(added.error());
    }
    // Repeated from seal because seal_in_place comes here without that check.
    if (plaintext.size() > static_cast<std::size_t>(INT_MAX) - kTagLength) {
        return operation_error("the plaintext is too long");
    }

    int written = 0;
    // With an empty plaintext the update is skipped and `written` stays 0; the final step still
    // yields a tag, over the associated data alone.
    if (!plaintext.empty() && EVP_EncryptUpdate(context->get(), sealed, &written, plaintext.data(),
                                                static_cast<int>(plaintext.size())) != 1) {
        return operation_error(openssl_message("encryption failed"));
    }
    int final_written = 0;
    // GCM has no padding, so this writes no bytes, but the tag can be read only once it has run.
    if (EVP_EncryptFinal_ex(context->get(), sealed + written, &final_written) != 1) {
        return operation_error(openssl_message("encryption failed"));
    }
    // The tag goes right behind the ciphertext: for 100 bytes of plaintext it fills sealed[100] to
    // sealed[115].
    if (EVP_CIPHER_CTX_ctrl(context->get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagLength),
                            sealed + plaintext.size()) != 1) {
        return operation_error(openssl_message("cannot read the tag"));
    }
    return {};
}

}  // namespace

std::expected<std::vector<uint8_t>, CipherError> seal(std::span<const uint8_t> key,
                                                      std::span<const uint8_t> nonce,
                                                      std::span<const uint8_t> plaintext,
                                                      std::span<const uint8_t> associated_data) {
    // Checked before the allocation, and so before the key: an oversized plaintext gives an
    // Operation error even with a bad key.
    if (plaintext.size() > static_cast<std::size_t>(INT_MAX) - kTagLength) {
        return operation_error("the plaintext is too long");
    }
    std::vector<uint8_t> sealed(plaintext.size() + kTagLength);
    if (auto done = seal_into(key, nonce, plaintext, associated_data, sealed.data()); !done) {
        return std::unexpected(done.error());
    }
    return sealed;
}

std::expected<void, CipherError> seal_in_place(std::span<const uint8_t> key, std::span<const uint8_t> nonce,
                                               std::span<uint8_t> buffer,
                                               std::span<const uint8_t> associated_data) {
    if (buffer.size() < kTagLength) {
        return operation_error("the buffer has no room for the tag");
    }
    // A 48-byte buffer is 32 bytes of plaintext and 16 of tag space, whose old content is
    // overwritten; a 16-byte buffer seals an empty plaintext.
    return seal_into(key, nonce, buffer.first(buffer.size() - kTagLength), associated_data, buffer.data());
}

namespace {

// Opens `sealed` into `plaintext` (sealed.size() - kTagLength bytes, which
// may be `sealed` itself: OpenSSL's GCM decrypts in place).
std::expected<void, CipherError> open_into(std::span<const uint8_t> key, std::span<const uint8_t> nonce,
                                           std::span<const uint8_t> sealed,
                                           std::span<const uint8_t> associated_data, uint8_t* plaintext) {
    auto context = keyed_context(key, false);
    if (!context) {
        return std::unexpected(context.error());
    }
    // Keeps the subtraction for `ciphertext_length` below from wrapping around.
    if (sealed.size() < kTagLength) {
        return operation_error("the ciphertext is " + std::to_string(sealed.size()) +
                               " bytes, shorter than the 16-byte tag");
    }
    if (sealed.size() > static_cast<std::size_t>(INT_MAX)) {
        return operation_error("the ciphertext is too long");
    }
    if (auto nonce_set = set_nonce(context->get(), nonce); !nonce_set) {
        return std::unexpected(nonce_set.error());
    }
    if (auto added = add_associated_data(context->get(), associated_data); !added) {
        return std::unexpected(added.error());
    }

    const std::size_t ciphertext_length = sealed.size() - kTagLength;
    // OpenSSL reads the expected tag through a non-const pointer but does not
    // change it; it is copied so the caller's bytes stay untouched (and so
    // that decrypting in place cannot overwrite it first).
    uint8_t tag[kTagLength];
    std::copy(sealed.begin() + static_cast<std::ptrdiff_t>(ciphertext_length), sealed.end(), tag);
    // The expected tag must be in the context before the final step, which does the comparing.
    if (EVP_CIPHER_CTX_ctrl(context->get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagLength), tag) != 1) {
        return operation_error(openssl_message("cannot set the tag"));
    }

    int written = 0;
    // Plaintext is written out here before the tag has been checked, so a caller must not use the
    // buffer unless open_into succeeds.
    if (ciphertext_length > 0 && EVP_DecryptUpdate(context->get(), plaintext, &written, sealed.data(),
                                                   static_cast<int>(ciphertext_length)) != 1) {
        return operation_error(openssl_message("decryption failed"));
    }
    int final_written = 0;
    // The final step compares the computed tag with the expected one
    // (CRYPTO_memcmp inside OpenSSL, constant-time) and fails on a mismatch.
    if (EVP_DecryptFinal_ex(context->get(), plaintext + written, &final_written) != 1) {
        return operation_error(openssl_message("authentication failed: the tag does not match"));
    }
    return {};
}

}  // namespace

std::expected<SecretBytes, CipherError> open(std::span<const uint8_t> key, std::span<const uint8_t> nonce,
                                             std::span<const uint8_t> sealed,
                                             std::span<const uint8_t> associated_data) {
    // Input shorter than a tag gets an empty buffer instead of a wrapped size; open_into then
    // refuses it, after checking the key.
    SecretBytes plaintext(sealed.size() >= kTagLength ? sealed.size() - kTagLength : 0);
    if (auto opened = open_into(key, nonce, sealed, associated_data, plaintext.data()); !opened) {
        return std::unexpected(opened.error());
    }
    return plaintext;
}

std::expected<std::size_t, CipherError> open_in_place(std::span<const uint8_t> key,
                                                      std::span<const uint8_t> nonce,
                                                      std::span<uint8_t> sealed,
                                                      std::span<const uint8_t> associated_data) {
    if (auto opened = open_into(key, nonce, sealed, associated_data, sealed.data()); !opened) {
        // What was decrypted before the tag was found wrong is not left behind.
        cleanse(sealed.data(), sealed.size());
        return std::unexpected(opened.error());
    }
    // Cannot wrap, since open_into has refused anything shorter than the tag. The last 16 bytes of
    // `sealed` still hold the tag and are not part of the plaintext.
    return sealed.size() - kTagLength;
}

}  // namespace kinfolio::crypto::aes_gcm
