// encrypt_data_key and decrypt_data_key: the data key is wrapped as the
// 44 ASCII characters of its padded Base64 text, sealed with AES-256-GCM
// under the key-encryption key; the stored text is padded Base64 of
// nonce(12) || ciphertext(44) || tag(16), 96 characters.

#include <string>
#include <vector>

#include <openssl/crypto.h>

#include "crypto/aes_gcm.h"
#include "crypto/base64.h"
#include "crypto/key_handling.h"
#include "text/utf8.h"

namespace kinfolio::crypto {
namespace {

std::span<const uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string_view as_text(const SecretBytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Moves a decoded secret out of a plain vector and wipes the vector.
SecretBytes take_secret(std::vector<uint8_t>& bytes) {
    SecretBytes secret(bytes);
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return secret;
}

}  // namespace

Result<std::string> encrypt_data_key(std::span<const uint8_t> data_key,
                                     std::span<const uint8_t> key_encryption_key) {
    std::string encoded_key = base64::encode_padded(data_key);
    const SecretBytes plaintext(as_bytes(encoded_key));
    OPENSSL_cleanse(encoded_key.data(), encoded_key.size());

    const std::vector<uint8_t> nonce = random_bytes(aes_gcm::kNonceLength);
    auto sealed = aes_gcm::seal(key_encryption_key, nonce, plaintext.span());
    if (!sealed) {
        const bool keying = sealed.error().stage == aes_gcm::CipherError::Stage::Keying;
        return fail(AppError::crypto((keying ? "创建加密器失败: " : "加密失败: ") + sealed.error().message));
    }

    std::vector<uint8_t> wrapped;
    wrapped.reserve(nonce.size() + sealed->size());
    wrapped.insert(wrapped.end(), nonce.begin(), nonce.end());
    wrapped.insert(wrapped.end(), sealed->begin(), sealed->end());
    return base64::encode_padded(wrapped);
}

// Checks in this order: Base64 of the stored text, at least a nonce, the
// cipher keyed, tag present and authentic, UTF-8 plaintext, Base64
// plaintext, 32 bytes.
Result<SecretBytes> decrypt_data_key(std::string_view wrapped_key,
                                     std::span<const uint8_t> key_encryption_key) {
    const auto wrapped = base64::decode_padded(wrapped_key);
    if (!wrapped) {
        return fail(AppError::crypto("Base64 解码失败: " + wrapped.error().payload()));
    }
    if (wrapped->size() < aes_gcm::kNonceLength) {
        return fail(AppError::crypto("加密数据格式错误"));
    }

    const std::span<const uint8_t> bytes(*wrapped);
    auto plaintext = aes_gcm::open(key_encryption_key, bytes.first(aes_gcm::kNonceLength),
                                   bytes.subspan(aes_gcm::kNonceLength));
    if (!plaintext) {
        const bool keying = plaintext.error().stage == aes_gcm::CipherError::Stage::Keying;
        return fail(
            AppError::crypto((keying ? "创建解密器失败: " : "解密失败: ") + plaintext.error().message));
    }
    if (const auto invalid = text::find_utf8_error(as_text(*plaintext))) {
        return fail(AppError::crypto("UTF-8 解码失败: 位置 " + std::to_string(invalid->offset) +
                                     " 的字节序列" + (invalid->incomplete ? "不完整" : "无效")));
    }

    auto data_key = base64::decode_padded(as_text(*plaintext));
    if (!data_key) {
        return fail(AppError::crypto("数据密钥解码失败: " + data_key.error().payload()));
    }
    SecretBytes key = take_secret(*data_key);
    if (key.size() != kKeyLength) {
        return fail(AppError::crypto("数据密钥长度错误"));
    }
    return key;
}

}  // namespace kinfolio::crypto
