#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kinfolio::crypto {

// Overwrites `size` bytes at `data` in a way the compiler cannot drop.
void cleanse(void* data, std::size_t size);

// Bytes that must not outlive their use: wiped (OPENSSL_cleanse) when
// dropped or overwritten. Holds the data key, the key-encryption key and
// copies of the password. Move-only, so that no copy of a secret is made
// by accident, and without a comparison (a secret is never compared with
// ==, which would not run in constant time).
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size);
    explicit SecretBytes(std::span<const uint8_t> bytes);
    ~SecretBytes();

    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;

    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    std::span<const uint8_t> span() const { return bytes_; }
    std::span<uint8_t> span() { return bytes_; }

private:
    void wipe();
    std::vector<uint8_t> bytes_;
};

// Wipes a string's bytes (up to its size) when it goes out of scope: for a
// large text a command took over from its request, which the request's own
// wipe no longer reaches.
class WipeOnExit {
public:
    explicit WipeOnExit(std::string& text) : text_(text) {}
    ~WipeOnExit() { cleanse(text_.data(), text_.size()); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    std::string& text_;
};

}  // namespace kinfolio::crypto
