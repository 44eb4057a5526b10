/*
 * Tests password-based key derivation, password verifiers, the wrapping of a data key under a
 * key-encryption key, and the guard that zeroes a text. Results are held to values from an
 * independent tool where they must be reproducible, and to sizes and inequality where salts or
 * nonces are random. The unwrap cases also fix the order of the checks, by feeding inputs that
 * would fail at more than one point.
 */
#include "crypto/key_handling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "crypto/aes_gcm.h"
#include "crypto/base64.h"

namespace kinfolio::crypto {
namespace {

std::string hex(std::span<const uint8_t> bytes) {
    std::string text;
    for (const uint8_t b : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

// A view, not a copy: the text has to outlive the span. The string literals passed here do, and so
// does the plaintext argument of wrap_plaintext.
std::span<const uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A wrapped-key text whose sealed plaintext is `plaintext` rather than the
// Base64 of a 32-byte key, for the checks that follow authentication.
std::string wrap_plaintext(std::string_view plaintext, std::span<const uint8_t> key_encryption_key) {
    const std::vector<uint8_t> nonce = random_bytes(aes_gcm::kNonceLength);
    const auto sealed = aes_gcm::seal(key_encryption_key, nonce, bytes_of(plaintext));
    EXPECT_TRUE(sealed.has_value());
    // The nonce goes in front of the sealed bytes, the layout decrypt_data_key expects.
    std::vector<uint8_t> wrapped(nonce.begin(), nonce.end());
    wrapped.insert(wrapped.end(), sealed->begin(), sealed->end());
    return base64::encode_padded(wrapped);
}

// Zeros give valid Base64 of a chosen decoded length, so the length checks can be reached without
// sealing anything.
std::string base64_of_zeros(std::size_t count) {
    return base64::encode_padded(std::vector<uint8_t>(count));
}

TEST(KeyDerivationTest, MatchesAnIndependentArgon2idVector) {
    // Computed once with the reference command-line tool (Debian's argon2):
    //   echo -n password | argon2 somesalt16bytes! -id -t 2 -k 19456 -p 1 -l 32 -r
    const auto key = derive_key("password", bytes_of("somesalt16bytes!"));
    ASSERT_TRUE(key.has_value()) << key.error().display();
    EXPECT_EQ(hex(key->span()), "b4f5c0f0a45a331503aa85453a4cf9a9c7a2cac6a688c48bc41adc0b9b00b66a");
}

TEST(KeyDerivationTest, AcceptsAnEmptyPasswordAndRefusesSaltsShorterThanEightBytes) {
    // Eight bytes is the shortest salt accepted, so this and the seven-byte case below sit on
    // either side of the limit.
    const auto eight = derive_key("", bytes_of("8bytes!!"));
    ASSERT_TRUE(eight.has_value()) << eight.error().display();
    EXPECT_EQ(eight->size(), kKeyLength);

    const auto seven = derive_key("password", bytes_of("7bytes!"));
    ASSERT_FALSE(seven.has_value());
    EXPECT_EQ(seven.error().kind(), AppError::Kind::Crypto);
    EXPECT_TRUE(seven.error().payload().starts_with("密钥派生失败: ")) << seven.error().payload();
}

TEST(PasswordVerifierTest, FreshSaltPerHashAndOnlyTheRightPasswordVerifies) {
    const auto first = create_password_hash("correct horse");
    const auto second = create_password_hash("correct horse");
    const auto empty = create_password_hash("");
    ASSERT_TRUE(first && second && empty);

    for (const auto& verifier : {*first, *second, *empty}) {
        // 31 characters up to the $ before the salt, 22 for a 16-byte salt, a separator and 43 for
        // a 32-byte hash, the Base64 being unpadded.
        EXPECT_EQ(verifier.size(), 97u);
        EXPECT_TRUE(verifier.starts_with("$argon2id$v=19$m=19456,t=2,p=1$")) << verifier;
    }
    EXPECT_NE(*first, *second);
    EXPECT_EQ(verify_password("correct horse", *first), true);
    EXPECT_EQ(verify_password("correct horse", *second), true);
    // A wrong password is a result of false, not an error, which keeps a mismatch apart from a
    // verifier that cannot be read.
    EXPECT_EQ(verify_password("correct horsE", *first), false);
    EXPECT_EQ(verify_password("", *empty), true);
    EXPECT_EQ(verify_password(" ", *empty), false);
}

TEST(PasswordVerifierTest, RecomputesWithTheParametersAndVariantOfTheVerifier) {
    // Made once with the reference command-line tool, e.g.
    //   echo -n 'correct horse' | argon2 'sixteen byte slt' -id -t 1 -k 65536 -p 1 -l 32 -e
    // (and -i / -d with -t 2 -k 19456 for the other two variants).
    const std::vector<std::string> verifiers = {
        "$argon2id$v=19$m=65536,t=1,p=1$c2l4dGVlbiBieXRlIHNsdA$OXDcP5ayX23UDXDTS/rryMs4wpZ+pDlNyY14W+H4IbA",
        "$argon2i$v=19$m=19456,t=2,p=1$c2l4dGVlbiBieXRlIHNsdA$Wqd3yAwbpEYfp16Pdpm+X5KYkI1PZS2nnH4YCfWHovg",
        "$argon2d$v=19$m=19456,t=2,p=1$c2l4dGVlbiBieXRlIHNsdA$vw/dfqWMvbpX62w65ocD9D335jyKfc7oBsGHzQv0eH4",
    };
    // The first verifier uses 65536 KiB and one pass where create_password_hash uses 19456 and
    // two, so it verifies only if the costs are read from the text. Its memory still lies under
    // the ceiling of 77824, four times 19456.
    for (const auto& verifier : verifiers) {
        EXPECT_EQ(verify_password("correct horse", verifier), true) << verifier;
    }
    EXPECT_EQ(verify_password("correct horsE", verifiers[0]), false);
}

TEST(PasswordVerifierTest, UnreadableVerifiersAreErrorsAndUnrunnableOnesAreFalse) {
    const std::string good_hash = "OXDcP5ayX23UDXDTS/rryMs4wpZ+pDlNyY14W+H4IbA";
    // Verifies the password by itself, as the test above shows, so the cases that append to it
    // fail because of the tail alone.
    const std::string good = "$argon2id$v=19$m=65536,t=1,p=1$c2l4dGVlbiBieXRlIHNsdA$" + good_hash;
    using Expected = std::variant<bool, std::string>;  // false, or the error detail prefix
    const std::string unreadable = "哈希解析失败: ";
    // The limits are four times m=19456, t=2 and p=1, that is 77824, 8 and 4; the values 77825, 9
    // and 5 are one past each. The longest t does not fit in 64 bits. The verifier with m=1 is
    // well formed but below Argon2's minimum of 8 KiB per lane, so it gives false and not an
    // error, as does the 4-byte salt, under the minimum of 8.
    const std::vector<std::pair<std::string, Expected>> cases = {
        {"", unreadable},
        {"not a PHC string", unreadable},
        {"$ARGON2ID$v=19", unreadable},
        {"$argon2id$v=19$m=19456", unreadable},
        {"$argon2id$v=19$m=19456,t=2,p=1$c2l4dGVlbiBieXRlIHNsdA$%%%", unreadable},
        {good + "$extra", unreadable},
        {"$argon2id$v=1x$m=19456,t=2,p=1$c2l4dGVlbiBieXRlIHNsdA$" + good_hash, unreadable},
        {"$argon2id$v=19$m=19456,t=2,p=1!$c2l4dGVlbiBieXRlIHNsdA$" + good_hash, unreadable},
        {good + std::string(1, '\0') + "tail", unreadable},  // would verify if read as a C string
        // Costs above four times the fixed set would hold unlock for hours or take gigabytes.
        {"$argon2id$v=19$m=19456,t=4294967295,p=1$c2l4dGVlbiBieXRlIHNsdA$" + good_hash, unreadable},
        {"$argon2id$v=19$m=4194304,t=2,p=1$c2l4dGVlbiBieXRlIHNsdA$" + good_hash, unreadable},
        {"$argon2id$v=19$m=77825,t=1,p=1$c2l4dGVlbiBieXRlIHNsdA$" + good_hash, unreadable},
        {"$argon2id$v=19$m=19456,t=9,p=1$c2l4dGVlbiBieXRlIHNsdA$" + good_hash, unreadable},
        {"$argon2id$v=19$m=19456,t=2,p=5$c2l4dGVlbiBieXRlIHNsdA$" + good_hash, unreadable},
        {"$argon2i$v=19$m=19456,t=99999999999999999999,p=1$c2l4dGVlbiBieXRlIHNsdA$" + good_hash, unreadable},
        // Well-formed, but nothing here can recompute it.
        {"$scrypt$ln=15,r=8,p=1$c2l4dGVlbiBieXRlIHNsdA$" + good_hash, false},
        {"$argon2id$v=19$m=19456,t=2,p=1$c2FsdA$" + good_hash, false},  // 4-byte salt
        {"$argon2id$v=19$m=1,t=2,p=1$c2l4dGVlbiBieXRlIHNsdA$" + good_hash, false},
    };
    for (const auto& [verifier, expected] : cases) {
        SCOPED_TRACE(verifier);
        const auto result = verify_password("correct horse", verifier);
        if (const auto* prefix = std::get_if<std::string>(&expected)) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().kind(), AppError::Kind::Crypto);
            EXPECT_TRUE(result.error().payload().starts_with(*prefix)) << result.error().payload();
            EXPECT_GT(result.error().payload().size(), prefix->size());
        } else {
            ASSERT_TRUE(result.has_value()) << result.error().display();
            EXPECT_EQ(*result, std::get<bool>(expected));
        }
    }
}

TEST(KeyWrappingTest, EachWrapUsesAFreshNonceAndBothUnwrap) {
    const SecretBytes key_encryption_key = random_secret(kKeyLength);
    const SecretBytes data_key = random_secret(kKeyLength);

    const auto first = encrypt_data_key(data_key.span(), key_encryption_key.span());
    const auto second = encrypt_data_key(data_key.span(), key_encryption_key.span());
    ASSERT_TRUE(first && second);
    // 12 bytes of nonce, 44 of sealed text and 16 of tag make 72, which is 96 Base64 characters
    // without padding.
    EXPECT_EQ(first->size(), 96u);
    EXPECT_EQ(second->size(), 96u);
    EXPECT_NE(*first, *second);
    for (const auto& wrapped : {*first, *second}) {
        const auto unwrapped = decrypt_data_key(wrapped, key_encryption_key.span());
        ASSERT_TRUE(unwrapped.has_value()) << unwrapped.error().display();
        EXPECT_TRUE(std::ranges::equal(unwrapped->span(), data_key.span()));
    }

    // The sealed plaintext is the 44-character Base64 text of the key.
    const auto raw = base64::decode_padded(*first);
    ASSERT_TRUE(raw.has_value());
    const std::span<const uint8_t> bytes(*raw);
    // The first 12 bytes are the nonce; the rest is the ciphertext with its tag.
    const auto plaintext = aes_gcm::open(key_encryption_key.span(), bytes.first(12), bytes.subspan(12));
    ASSERT_TRUE(plaintext.has_value());
    const std::string text(plaintext->span().begin(), plaintext->span().end());
    EXPECT_EQ(text, base64::encode_padded(data_key.span()));
    EXPECT_EQ(text.size(), 44u);
}

TEST(KeyWrappingTest, WrappingUnderAKeyOfTheWrongLengthFails) {
    const SecretBytes data_key = random_secret(kKeyLength);
    // One byte short of the key length. The temporary secret lives until the end of the statement,
    // so its span is valid during the call.
    const auto wrapped = encrypt_data_key(data_key.span(), random_secret(31).span());
    ASSERT_FALSE(wrapped.has_value());
    EXPECT_TRUE(wrapped.error().payload().starts_with("创建加密器失败: ")) << wrapped.error().payload();
}

TEST(KeyWrappingTest, UnwrapFailuresAreReportedInCheckOrder) {
    const SecretBytes kek = random_secret(kKeyLength);
    const SecretBytes other_kek = random_secret(kKeyLength);
    const SecretBytes short_kek = random_secret(31);
    const auto good = encrypt_data_key(random_secret(kKeyLength).span(), kek.span());
    ASSERT_TRUE(good.has_value());

    std::string dash = *good;
    dash[10] = '-';
    std::string underscore = *good;
    underscore[20] = '_';
    // Symbol 40 carries the upper six bits of byte 30, past the 12-byte nonce and inside the
    // ciphertext. Another Base64 symbol there keeps the text decodable, so the failure comes from
    // authentication. Choosing B when it is already A makes sure that it changes.
    std::string flipped = *good;
    flipped[40] = flipped[40] == 'A' ? 'B' : 'A';

    struct Case {
        const char* name;
        std::string wrapped;
        const SecretBytes& kek;
        std::string detail;  // exact when it has no ": ", otherwise a prefix
    };
    // The checks run in this order: outer Base64, at least 12 bytes, key length, authentication,
    // UTF-8, inner Base64, decoded length. Cases with two faults show which is met first: 11 bytes
    // under the 31-byte key is a format error, 12 bytes under it a key error. Keys of 31, 32 and
    // 33 bytes all encode to 44 characters, so the last two cases can be told from a good key only
    // after decoding.
    const std::vector<Case> cases = {
        {"95 characters", good->substr(0, 95), kek, "Base64 解码失败: "},
        {"dash", dash, kek, "Base64 解码失败: "},
        {"underscore", underscore, kek, "Base64 解码失败: "},
        {"11 bytes", base64_of_zeros(11), kek, "加密数据格式错误"},
        {"11 bytes before key length", base64_of_zeros(11), short_kek, "加密数据格式错误"},
        {"key length before tag", base64_of_zeros(12), short_kek, "创建解密器失败: "},
        {"valid text, short key", *good, short_kek, "创建解密器失败: "},
        {"12 bytes", base64_of_zeros(12), kek, "解密失败: "},
        {"12 + 15 bytes", base64_of_zeros(27), kek, "解密失败: "},
        {"12 + 16 bytes", base64_of_zeros(28), kek, "解密失败: "},
        {"other key", *good, other_kek, "解密失败: "},
        {"changed byte", flipped, kek, "解密失败: "},
        {"not UTF-8", wrap_plaintext("\xff\xfe" + base64_of_zeros(32).substr(2), kek.span()), kek,
         "UTF-8 解码失败: "},
        {"not Base64", wrap_plaintext(base64_of_zeros(31) + "-", kek.span()), kek, "数据密钥解码失败: "},
        {"unpadded", wrap_plaintext(base64::encode_unpadded(random_secret(32).span()), kek.span()), kek,
         "数据密钥解码失败: "},
        {"31-byte key", wrap_plaintext(base64_of_zeros(31), kek.span()), kek, "数据密钥长度错误"},
        {"33-byte key", wrap_plaintext(base64_of_zeros(33), kek.span()), kek, "数据密钥长度错误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = decrypt_data_key(c.wrapped, c.kek.span());
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind(), AppError::Kind::Crypto);
        const std::string& payload = result.error().payload();
        if (c.detail.ends_with(": ")) {
            EXPECT_TRUE(payload.starts_with(c.detail)) << payload;
            EXPECT_GT(payload.size(), c.detail.size()) << "no message after the prefix";
        } else {
            EXPECT_EQ(payload, c.detail);
        }
    }
}

// A text taken over from a request is zeroed when its command ends, on every
// way out of the scope (an early return included).
TEST(WipeOnExitTest, ZeroesTheTextWhenItsScopeEnds) {
    std::string text = "backup text with a 主密码 inside";
    const std::size_t size = text.size();
    const auto leave_early = [&](bool early) {
        // The guard is built before the branch, so it runs on the early return as well as at the
        // end. It acts on the enclosing test's text, which still exists after the lambda returns
        // and can be examined.
        const WipeOnExit wipe(text);
        if (early) {
            return;
        }
        text[0] = 'B';
    };
    for (const bool early : {true, false}) {
        // Filled again because the previous pass left NULs.
        text = "backup text with a 主密码 inside";
        leave_early(early);
        // The size has to stay the same: the bytes are overwritten, and the string is not cleared.
        EXPECT_EQ(text, std::string(size, '\0')) << early;
    }
}

}  // namespace
}  // namespace kinfolio::crypto
