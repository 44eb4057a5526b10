#include <cstdio>
#include <cstdlib>

#include <openssl/rand.h>

#include "crypto/key_handling.h"

namespace kinfolio::crypto {

// Salts, nonces and data keys all come from here. If the operating system's
// random source cannot deliver there is no safe way to go on (a predictable
// key or a repeated nonce would silently weaken every secret), so the
// process stops rather than return fewer or non-random bytes.
namespace {

void fill_random(uint8_t* data, std::size_t count) {
    if (count > 0 && RAND_bytes(data, static_cast<int>(count)) != 1) {
        std::fputs("kinfolio: the system's random source failed\n", stderr);
        std::abort();
    }
}

}  // namespace

std::vector<uint8_t> random_bytes(std::size_t count) {
    std::vector<uint8_t> bytes(count);
    fill_random(bytes.data(), count);
    return bytes;
}

SecretBytes random_secret(std::size_t count) {
    SecretBytes bytes(count);
    fill_random(bytes.data(), count);
    return bytes;
}

}  // namespace kinfolio::crypto
