#include "backup/envelope.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "backup/huge_pages.h"
#include "backup/json_string.h"
#include "backup/long_literals.h"
#include "backup/wrong_files.h"
#include "crypto/aes_gcm.h"
#include "crypto/argon2_parameters.h"
#include "crypto/base64.h"
#include "models/json_text.h"

namespace kinfolio::backup_envelope {

namespace aes_gcm = crypto::aes_gcm;
namespace argon2_parameters = crypto::argon2_parameters;
namespace base64 = crypto::base64;
using crypto::derive_key;
using crypto::random_bytes;
using crypto::SecretBytes;

namespace {

using nlohmann::json;

// Written by seal, demanded on reading and part of the associated data: changing one of these
// makes existing encrypted backups unreadable.
constexpr std::string_view kCipher = "aes-256-gcm";
constexpr std::string_view kKdfAlgorithm = "argon2id";
constexpr uint32_t kKdfVersion = argon2_parameters::kVersion;  // 19 (0x13)

// A view, not a copy: the text must outlive the span.
std::span<const uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// What the tag authenticates besides the ciphertext: every header field, one
// "name=value" line each in a fixed order, written from the values (never
// from the file's own text), so that sealing and opening build the same bytes.
std::string associated_data(const Argon2Cost& cost, std::string_view salt, std::string_view nonce) {
    // Salt and nonce enter as their Base64 text, not as raw bytes, and the last line has no
    // newline after it. A change to the names, the order or the number formatting here would stop
    // envelopes sealed earlier from opening.
    std::string text;
    text.append("format=").append(kFormat);
    text.append("\nversion=").append(std::to_string(kVersion));
    text.append("\ncipher=").append(kCipher);
    text.append("\nkdf.algorithm=").append(kKdfAlgorithm);
    text.append("\nkdf.version=").append(std::to_string(kKdfVersion));
    text.append("\nkdf.memory_kib=").append(std::to_string(cost.memory_kib));
    text.append("\nkdf.passes=").append(std::to_string(cost.passes));
    text.append("\nkdf.lanes=").append(std::to_string(cost.lanes));
    text.append("\nsalt=").append(salt);
    text.append("\nnonce=").append(nonce);
    return text;
}

// The detail continues the sentence that the prefix begins, so callers pass fragments, not whole
// sentences.
AppError bad(const std::string& detail) {
    return AppError::bad_backup("加密备份" + detail);
}

// The fields of an object, each checked to be one of `known`.
Result<void> only_known_fields(const json& object, std::initializer_list<std::string_view> known,
                               std::string_view prefix) {
    // The associated data has no line for a field this code does not know, so the tag could not
    // vouch for it; it is refused, not ignored.
    for (const auto& [key, value] : object.items()) {
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            return fail(bad("含有未知字段 " + std::string(prefix) + key));
        }
    }
    return {};
}

// The pointer refers into `object` and is valid only while that object lives unchanged. `key` is
// what is looked up; `path` is the dotted name used in messages, such as kdf.lanes.
Result<const json*> field(const json& object, std::string_view key, std::string_view path) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return fail(bad("缺少字段 " + std::string(path)));
    }
    return &*found;
}

Result<std::string> text_field(const json& object, std::string_view key, std::string_view path) {
    KF_TRY_ASSIGN(const json* value, field(object, key, path));
    if (!value->is_string()) {
        return fail(bad("的字段 " + std::string(path) + " 应为文本"));
    }
    return value->get<std::string>();
}

// An integer field within [minimum, maximum].
Result<uint32_t> number_field(const json& object, std::string_view key, std::string_view path,
                              uint64_t minimum, uint64_t maximum) {
    KF_TRY_ASSIGN(const json* value, field(object, key, path));
    // A value written as 3.0 is parsed as a float and refused here, although it is whole.
    if (!value->is_number_integer()) {
        return fail(bad("的字段 " + std::string(path) + " 应为整数"));
    }
    // The sign is settled before the value is read as unsigned, since -1 would otherwise turn into
    // 18446744073709551615. A negative number fails whatever the minimum is.
    const bool negative = !value->is_number_unsigned() && value->get<int64_t>() < 0;
    const uint64_t number = negative ? 0 : value->get<uint64_t>();
    if (negative || number < minimum || number > maximum) {
        return fail(bad("的字段 " + std::string(path) + " 超出允许范围 " + std::to_string(minimum) + "–" +
                        std::to_string(maximum)));
    }
    // The cast loses nothing, because each maximum passed in this file fits in 32 bits.
    return static_cast<uint32_t>(number);
}

Result<void> expect_text(const json& object, std::string_view key, std::string_view expected,
                         std::string_view what) {
    // The key doubles as the path in messages, so this suits top-level fields only.
    KF_TRY_ASSIGN(const std::string value, text_field(object, key, key));
    if (value != expected) {
        return fail(bad("使用了不支持的" + std::string(what) + " " + value));
    }
    return {};
}

// Takes the text already read, not the object, because callers also need the text itself: salt and
// nonce go into the associated data in that form.
Result<std::vector<uint8_t>> base64_field(const std::string& text, std::string_view path) {
    auto bytes = base64::decode_padded(text);
    if (!bytes) {
        return fail(bad("的字段 " + std::string(path) + " 不是有效的 Base64: " + bytes.error().payload()));
    }
    return std::move(*bytes);
}

// Everything needed to open the ciphertext, read and checked from the envelope.
struct Header {
    Argon2Cost cost{};
    // The text form is kept for the associated data; the decoded bytes below go to the key
    // derivation and the cipher.
    std::string salt_text;
    std::string nonce_text;
    std::vector<uint8_t> salt;
    std::vector<uint8_t> nonce;
};

Result<Argon2Cost> read_kdf(const json& envelope) {
    KF_TRY_ASSIGN(const json* kdf, field(envelope, "kdf", "kdf"));
    if (!kdf->is_object()) {
        return fail(bad("的字段 kdf 应为对象"));
    }
    KF_TRY(only_known_fields(*kdf, {"algorithm", "lanes", "memory_kib", "passes", "version"}, "kdf."));
    KF_TRY_ASSIGN(const std::string algorithm, text_field(*kdf, "algorithm", "kdf.algorithm"));
    if (algorithm != kKdfAlgorithm) {
        return fail(bad("使用了不支持的密钥派生算法 " + algorithm));
    }
    // Minimum and maximum are equal, so only this one version passes, and the value need not be
    // kept.
    KF_TRY(number_field(*kdf, "version", "kdf.version", kKdfVersion, kKdfVersion));
    Argon2Cost cost{};
    // Lanes are read before memory because the memory floor depends on them: with 4 lanes at least
    // 32 KiB must be asked for.
    KF_TRY_ASSIGN(cost.lanes, number_field(*kdf, "lanes", "kdf.lanes", 1, kMaxLanes));
    // Argon2 needs at least 8 KiB per lane.
    KF_TRY_ASSIGN(cost.memory_kib, number_field(*kdf, "memory_kib", "kdf.memory_kib",
                                                uint64_t{8} * cost.lanes, kMaxMemoryKiB));
    KF_TRY_ASSIGN(cost.passes, number_field(*kdf, "passes", "kdf.passes", 1, kMaxPasses));
    return cost;
}

Result<Header> read_header(const json& envelope) {
    KF_TRY(only_known_fields(envelope, {"cipher", "ciphertext", "format", "kdf", "nonce", "salt", "version"},
                             ""));
    KF_TRY_ASSIGN(const json* version, field(envelope, "version", "version"));
    if (!version->is_number_integer()) {
        return fail(bad("的字段 version 应为整数"));
    }
    // A newer version gets its own message, since upgrading the app can help there. Zero and
    // negative numbers fall through to the next check.
    if (version->is_number_unsigned() && version->get<uint64_t>() > static_cast<uint64_t>(kVersion)) {
        return fail(bad("的格式版本 " + version->dump() + " 比本版本支持的 " + std::to_string(kVersion) +
                        " 更新，请升级应用后再打开"));
    }
    if (*version != kVersion) {
        return fail(bad("的格式版本 " + version->dump() + " 无效"));
    }
    KF_TRY(expect_text(envelope, "cipher", kCipher, "加密算法"));

    Header header;
    KF_TRY_ASSIGN(header.cost, read_kdf(envelope));
    KF_TRY_ASSIGN(header.salt_text, text_field(envelope, "salt", "salt"));
    KF_TRY_ASSIGN(header.salt, base64_field(header.salt_text, "salt"));
    // The limits apply to the decoded bytes: a salt of 16 bytes is 24 characters of Base64.
    if (header.salt.size() < kMinSaltLength || header.salt.size() > kMaxSaltLength) {
        return fail(bad("的字段 salt 应为 " + std::to_string(kMinSaltLength) + "–" +
                        std::to_string(kMaxSaltLength) + " 字节，实为 " + std::to_string(header.salt.size()) +
                        " 字节"));
    }
    KF_TRY_ASSIGN(header.nonce_text, text_field(envelope, "nonce", "nonce"));
    KF_TRY_ASSIGN(header.nonce, base64_field(header.nonce_text, "nonce"));
    if (header.nonce.size() != aes_gcm::kNonceLength) {
        return fail(bad("的字段 nonce 应为 " + std::to_string(aes_gcm::kNonceLength) + " 字节，实为 " +
                        std::to_string(header.nonce.size()) + " 字节"));
    }
    return header;
}

// The envelope's fields, the ciphertext's Base64 left in the text.
struct ParsedEnvelope {
    json fields;                  // "ciphertext" holds "" when it was left in the text
    std::string_view ciphertext;  // its Base64, a view of the text, when it was left there
    bool ciphertext_in_text = false;
};

// The text parsed as JSON, its long strings decoded from the text (or, for
// the ciphertext's without escapes, left there); discarded when it is not JSON.
ParsedEnvelope parse_long_aware(std::string_view text) {
    // The ciphertext is not copied out of the text by the JSON library.
    const std::vector<long_literals::Body> bodies =
        long_literals::find(text, long_literals::kLongLiteralBytes);
    long_literals::Passage passage{.bodies = bodies};
    ParsedEnvelope parsed;
    bool refused = false;
    std::string last_key;
    const json::parser_callback_t take_long = [&](int depth, json::parse_event_t event, json& value) {
        if (event == json::parse_event_t::key) {
            if (const long_literals::Body* body = passage.claim()) {
                std::optional<std::string> key = json_string::decode(text.substr(body->begin, body->size()));
                refused = refused || !key;
                value = key.value_or(std::string());
            }
            last_key = depth == 1 ? value.get<std::string>() : std::string();
        } else if (event == json::parse_event_t::value && value.is_string()) {
            if (const long_literals::Body* body = passage.claim()) {
                const std::string_view literal = text.substr(body->begin, body->size());
                if (depth == 1 && last_key == "ciphertext" && literal.find('\\') == std::string_view::npos) {
                    parsed.ciphertext = literal;
                    parsed.ciphertext_in_text = true;
                } else {
                    std::optional<std::string> decoded = json_string::decode(literal);
                    refused = refused || !decoded;
                    value = decoded.value_or(std::string());
                }
            }
        }
        return true;
    };
    parsed.fields = json::parse(long_literals::SkippingIterator(text, 0, passage),
                                long_literals::SkippingIterator(text, text.size(), passage), take_long,
                                /*allow_exceptions=*/false);
    if (refused) {
        parsed.fields = json(json::value_t::discarded);
    }
    return parsed;
}

// The parsed envelope; nothing when `text` is not one.
Result<std::optional<ParsedEnvelope>> parse_envelope(std::string_view text) {
    // A backup that never mentions the format is plain: no need to parse
    // tens of megabytes a second time (the backup reader parses them).
    if (text.find(kFormat) == std::string_view::npos) {
        return std::nullopt;
    }
    ParsedEnvelope parsed = parse_long_aware(text);
    if (parsed.fields.is_discarded()) {
        // The format line as seal writes it cannot occur in any other JSON
        // text unescaped (inside a string its quotes would be escaped): this
        // is an envelope cut short or damaged, not a plain backup.
        const std::string format_line = "\"format\": \"" + std::string(kFormat) + "\"";
        if (text.find(format_line) != std::string_view::npos) {
            const AppError damaged = bad("不完整或已损坏（不是完整的 JSON 文本）");
            if (json_cut_short(text)) {
                return fail(
                    AppError::bad_backup(std::string(wrong_file_texts::kIncomplete) + damaged.payload()));
            }
            return fail(damaged);
        }
        return std::nullopt;
    }
    if (!parsed.fields.is_object()) {
        return std::nullopt;
    }
    const auto format = parsed.fields.find("format");
    if (format == parsed.fields.end() || !format->is_string() ||
        format->get_ref<const std::string&>() != kFormat) {
        return std::nullopt;
    }
    return std::optional<ParsedEnvelope>(std::move(parsed));
}

// Opens the envelope `text` into `document`, which may be the buffer that
// holds `text` itself (the ciphertext is decoded from its Base64 towards the
// buffer's start, each group written before the place it was read from, then
// decrypted where it lies). Answers whether `text` was an envelope; when it
// was, `document` holds the document.
Result<bool> open_into(std::string_view text, std::optional<std::string_view> password,
                       std::size_t max_document_bytes, std::string& document) {
    // Base64 of the largest document with its tag, and room for the header.
    const std::size_t largest_envelope = (max_document_bytes + aes_gcm::kTagLength + 2) / 3 * 4 + 4096;
    if (text.size() > largest_envelope) {
        return false;
    }
    KF_TRY_ASSIGN(std::optional<ParsedEnvelope> envelope, parse_envelope(text));
    if (!envelope) {
        return false;
    }

    KF_TRY_ASSIGN(const Header header, read_header(envelope->fields));
    KF_TRY_ASSIGN(const std::string short_ciphertext,
                  text_field(envelope->fields, "ciphertext", "ciphertext"));
    const std::string_view ciphertext_text =
        envelope->ciphertext_in_text ? envelope->ciphertext : std::string_view(short_ciphertext);
    const auto sealed_size = base64::decoded_size(ciphertext_text);
    if (!sealed_size) {
        return fail(bad("的字段 ciphertext 不是有效的 Base64: " + sealed_size.error().payload()));
    }
    if (document.data() != text.data()) {
        // A buffer of its own, of the sealed bytes' size.
        const std::size_t size = *sealed_size;
        document.clear();
        document.reserve(size);
        document.resize_and_overwrite(size, [size](char*, std::size_t) { return size; });
    }
    const std::span<uint8_t> sealed(reinterpret_cast<uint8_t*>(document.data()), *sealed_size);
    if (auto decoded = base64::decode_padded_into(ciphertext_text, sealed); !decoded) {
        return fail(bad("的字段 ciphertext 不是有效的 Base64: " + decoded.error().payload()));
    }
    if (sealed.size() < aes_gcm::kTagLength) {
        return fail(bad("的字段 ciphertext 过短，不足以包含校验标签"));
    }
    if (!password || password->empty()) {
        return fail(AppError::backup_password_needed());
    }

    KF_TRY_ASSIGN(const SecretBytes key, derive_key(*password, header.salt, header.cost));
    const std::string associated = associated_data(header.cost, header.salt_text, header.nonce_text);
    const auto opened = aes_gcm::open_in_place(key.span(), header.nonce, sealed, bytes_of(associated));
    if (!opened) {
        if (opened.error().stage == aes_gcm::CipherError::Stage::Keying) {
            return fail(AppError::crypto("创建解密器失败: " + opened.error().message));
        }
        return fail(AppError::backup_password_wrong());
    }
    // What the buffer holds past the document (the rest of the envelope's
    // text) is wiped, and its pages given back.
    wipe_and_give_back(document.data() + *opened, document.size() - *opened);
    document.resize(*opened);
    return true;
}

}  // namespace

std::size_t room_to_seal(std::size_t document_size) {
    // The Base64 of the sealed bytes over the document's own size, and the
    // header's fields (a few hundred bytes, escaped or not).
    return base64::encoded_size(document_size + aes_gcm::kTagLength) - document_size + 1024;
}

Result<void> seal_in_place(std::string& buffer, std::string_view password, Form form,
                           const Argon2Cost& cost) {
    const std::vector<uint8_t> salt = random_bytes(kMinSaltLength);
    const std::vector<uint8_t> nonce = random_bytes(aes_gcm::kNonceLength);
    KF_TRY_ASSIGN(const SecretBytes key, derive_key(password, salt, cost));

    std::string salt_text = base64::encode_padded(salt);
    std::string nonce_text = base64::encode_padded(nonce);
    const std::string associated = associated_data(cost, salt_text, nonce_text);

    // The format first (a file cut short still says what it is), the
    // ciphertext last: the text around it is the library's layout of the
    // envelope with an empty ciphertext, cut between that value's quotes.
    nlohmann::ordered_json envelope;
    envelope["format"] = kFormat;
    envelope["version"] = kVersion;
    envelope["cipher"] = kCipher;
    envelope["kdf"] = {{"algorithm", kKdfAlgorithm},
                       {"version", kKdfVersion},
                       {"memory_kib", cost.memory_kib},
                       {"passes", cost.passes},
                       {"lanes", cost.lanes}};
    envelope["salt"] = std::move(salt_text);
    envelope["nonce"] = std::move(nonce_text);
    envelope["ciphertext"] = "";
    const std::string layout = envelope.dump(2);
    constexpr std::string_view kClosing = "\"\n}";  // after the ciphertext's opening quote
    std::string before(std::string_view(layout).substr(0, layout.size() - kClosing.size()));
    std::string after(kClosing);
    if (form == Form::JsonString) {
        std::string escaped = "\"";
        json_text::Output(escaped).put_string_body(before);
        before = std::move(escaped);
        escaped.clear();
        json_text::Output(escaped).put_string_body(after);
        after = escaped + "\"";
    }

    // The document moves to the end of the Base64's place, is sealed there,
    // and its Base64 is written from the front (never past what is still to
    // be read); the header goes before it, the closing after.
    const std::size_t document_size = buffer.size();
    const std::size_t sealed_size = document_size + aes_gcm::kTagLength;
    const std::size_t encoded = base64::encoded_size(sealed_size);
    const std::size_t total = before.size() + encoded + after.size();
    buffer.resize(total);
    char* const data = buffer.data();
    const std::size_t sealed_at = before.size() + encoded - sealed_size;
    std::memmove(data + sealed_at, data, document_size);
    const std::span<uint8_t> sealed(reinterpret_cast<uint8_t*>(data + sealed_at), sealed_size);
    if (auto done = aes_gcm::seal_in_place(key.span(), nonce, sealed, bytes_of(associated)); !done) {
        return fail(AppError::crypto("加密失败: " + done.error().message));
    }
    base64::encode_padded_into(sealed, data + before.size());
    std::ranges::copy(before, data);
    std::ranges::copy(after, data + before.size() + encoded);
    return {};
}

Result<std::string> seal(std::string_view document, std::string_view password, const Argon2Cost& cost) {
    std::string text;
    text.reserve(document.size() + room_to_seal(document.size()));
    text.assign(document);
    KF_TRY(seal_in_place(text, password, Form::Text, cost));
    return text;
}

Result<std::optional<std::string>> open(std::string_view text, std::optional<std::string_view> password,
                                        std::size_t max_document_bytes) {
    std::string document;
    KF_TRY_ASSIGN(const bool opened, open_into(text, password, max_document_bytes, document));
    if (!opened) {
        return std::nullopt;
    }
    return std::optional<std::string>(std::move(document));
}

Result<bool> open_in_place(std::string& text, std::optional<std::string_view> password,
                           std::size_t max_document_bytes) {
    return open_into(text, password, max_document_bytes, text);
}

}  // namespace kinfolio::backup_envelope
