#include <cstdio>
#include <cstdlib>

#include <openssl/rand.h>

#include "crypto/key_handling.h"

namespace kinfolio::crypto {

// Salts, nonces and data keys all come from here. If the operating system's
// random source cannot deliver there is no safe way to go on (a predictable
// key or a repeated nonce would silently weaken every secret), so the
// process stops rather than return fewer or non-random bytes.
SecretBytes random_bytes(std::size_t count) {
    SecretBytes bytes(count);
    if (count > 0 && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
        std::fputs("kinfolio: the system's random source failed\n", stderr);
        std::abort();
    }
    return bytes;
}

}  // namespace kinfolio::crypto
