#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/key_handling.h"
#include "errors/app_error.h"

namespace kinfolio::backup_envelope {

using crypto::Argon2Cost;

// The encrypted backup: the plain backup document sealed with AES-256-GCM
// under a key that Argon2id derives from a backup password, inside a small
// JSON object (two-space indentation; the format first, the long ciphertext
// last):
//
//   {
//     "format": "kinfolio-encrypted-backup",
//     "version": 1,
//     "cipher": "aes-256-gcm",
//     "kdf": {"algorithm": "argon2id", "version": 19, "memory_kib": 65536, "passes": 3, "lanes": 1},
//     "salt": Base64 of 16 random bytes,
//     "nonce": Base64 of 12 random bytes,
//     "ciphertext": Base64 of the sealed document followed by its 16-byte tag
//   }
//
// Every field but the ciphertext is bound to it as associated data, so a
// file whose parameters, salt or nonce were changed does not open.

inline constexpr std::string_view kFormat = "kinfolio-encrypted-backup";
inline constexpr int kVersion = 1;

// The cost written into new envelopes: 64 MiB and three passes, RFC 9106's
// second recommended setting (one lane: the app derives on one thread).
// Stronger than the master password's (19 MiB, two passes), which guards a
// file that stays on this computer; a backup file travels.
inline constexpr Argon2Cost kSealingCost{65536, 3, 1};

// The most an envelope may ask for when it is read: 256 MiB, 10 passes,
// 4 lanes (about a second of derivation at most). A file asking more is
// refused before anything is derived, so a crafted file cannot make the app
// allocate gigabytes or run for minutes.
inline constexpr uint32_t kMaxMemoryKiB = 262144;
inline constexpr uint32_t kMaxPasses = 10;
inline constexpr uint32_t kMaxLanes = 4;

// Salt lengths accepted when reading (16 are written).
inline constexpr std::size_t kMinSaltLength = 16;
inline constexpr std::size_t kMaxSaltLength = 64;

// Seals `document` under a fresh salt and nonce with a key derived at
// `cost` and returns the envelope text. Fails with Crypto when derivation
// or encryption fails (a cost the hasher refuses, for one).
Result<std::string> seal(std::string_view document, std::string_view password,
                         const Argon2Cost& cost = kSealingCost);

// What seal_in_place writes: the envelope's text, or that text as one JSON
// string (what a command answers with), escaped as it is written.
enum class Form { Text, JsonString };

// seal inside `buffer`, which holds the document and becomes the envelope
// (in `form`): the document is encrypted where it lies and its Base64
// written over it, so no second buffer of its size is made when the
// buffer's capacity already holds room_to_seal(document size) more bytes.
// On an error the buffer's contents are unspecified.
Result<void> seal_in_place(std::string& buffer, std::string_view password, Form form,
                           const Argon2Cost& cost = kSealingCost);

// The bytes an envelope needs beyond the size of the document it seals.
std::size_t room_to_seal(std::size_t document_size);

// The document sealed in `text`, or nothing when `text` is no envelope
// (not a JSON object whose "format" is kFormat): the caller then uses the
// text as it is and the backup reader judges it. A text longer than an
// envelope of a `max_document_bytes` document can be is not parsed here
// either (the reader refuses it by its size). A text that carries the
// envelope's format line but is no JSON (a truncated file) is BadBackup.
// An envelope must have every field above, each with its type, a version
// this build knows, costs within the ceilings, a 12-byte nonce and a salt
// of 16 to 64 bytes (BadBackup naming the field otherwise); then it needs a
// password (BackupPasswordNeeded when `password` is absent or empty) that
// opens it (BackupPasswordWrong otherwise, also for a changed file).
Result<std::optional<std::string>> open(std::string_view text, std::optional<std::string_view> password,
                                        std::size_t max_document_bytes);

// open for a text the caller hands over: the document is opened inside
// `text`'s own buffer (the ciphertext decoded over the text, then decrypted
// where it lies, the rest wiped), so no second buffer of its size is made.
// True: `text` now holds the document; false: it is no envelope and is left
// as it was. On an error (the same as open's) its contents are unspecified.
Result<bool> open_in_place(std::string& text, std::optional<std::string_view> password,
                           std::size_t max_document_bytes);

}  // namespace kinfolio::backup_envelope
