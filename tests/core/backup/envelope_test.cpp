/*
 * Seals documents under a password, opens the resulting JSON envelopes, and checks the document,
 * the layout or the exact message that comes back. Most tests go from the sealing helper through
 * the opening helper, which runs the copying and the in-place reader on the same text and compares
 * them. Reading has three outcomes that the assertions keep apart: an error, success with no
 * document because the text is no envelope, and success with the document. The last tests leave
 * envelopes aside and check the AES-GCM functions with fixed keys and nonces. The tests share
 * constants but no mutable state, so their order does not matter.
 */
#include "backup/envelope.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "crypto/aes_gcm.h"
#include "crypto/base64.h"
#include "models/json_text.h"

namespace kinfolio::backup_envelope {
namespace {

namespace aes_gcm = crypto::aes_gcm;
namespace base64 = crypto::base64;
using nlohmann::json;

// A small document with what a backup carries: Chinese text, quotes, line breaks.
const std::string kDocument =
    "{\n  \"medical_records\": [],\n  \"members\": [\n    {\n      \"id\": \"m1\",\n"
    "      \"name\": \"张三 \\\"小名\\\"\"\n    }\n  ],\n  \"vital_signs\": []\n}";

// A cheap cost for the tests that derive many times; one test keeps the
// real one. Reading accepts any cost within the ceilings.
constexpr Argon2Cost kTestCost{64, 1, 1};

// The largest document the tests' reader would take.
constexpr std::size_t kLimit = 1 << 20;

// Opens `text` both ways, into a buffer of its own and inside a copy of the
// text itself (as restore_backup does); the two must agree on the document
// or the error.
Result<std::optional<std::string>> open(std::string_view text, std::optional<std::string_view> password) {
    // The copying reader runs on the caller's text; the in-place one gets its own copy, because it
    // writes the document over the envelope.
    auto copied = backup_envelope::open(text, password, kLimit);
    std::string buffer(text);
    const auto in_place = backup_envelope::open_in_place(buffer, password, kLimit);
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
    // returning a Result cannot do. Disagreement is recorded and the test goes on.
    EXPECT_EQ(copied.has_value(), in_place.has_value());
    if (copied && in_place) {
        EXPECT_EQ(copied->has_value(), *in_place);
        // With no document, value_or supplies the original text, so the same line also requires
        // that the in-place reader left a non-envelope untouched. EXPECT_TRUE keeps long texts out
        // of the failure output.
        EXPECT_TRUE(buffer == copied->value_or(std::string(text)));  // the document, or the text untouched
    } else if (!copied && !in_place) {
        EXPECT_EQ(copied.error().display(), in_place.error().display());
    }
    return copied;
}

// Defaults to the cheap cost and a password with Chinese letters and a space, so most tests also
// cover a password that is not plain ASCII.
std::string sealed(const std::string& document = kDocument, const std::string& password = "备份密码 pw",
                   const Argon2Cost& cost = kTestCost) {
    auto envelope = seal(document, password, cost);
    // The streamed error() is evaluated only when the expectation fails, that is, when there is an
    // error to show. The empty string returned then makes later steps fail too.
    EXPECT_TRUE(envelope.has_value()) << envelope.error().display();
    return envelope.value_or("");
}

template <typename Json>
std::vector<uint8_t> decoded(const Json& text) {
    // Json is a template parameter, so "template" is needed for the compiler to read
    // get<std::string> as a member template. get throws if the field is not a string.
    auto bytes = base64::decode_padded(text.template get<std::string>());
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(std::vector<uint8_t>{});
}

std::string encoded(const std::vector<uint8_t>& bytes) {
    return base64::encode_padded(bytes);
}

// Sealing the same document twice with one password shows which parts must be random: salt, nonce
// and so the ciphertext. This is the one test that pays for kSealingCost.
TEST(BackupEnvelopeTest, RoundTripsUnderTheRealCostWithFreshSaltAndNonceEachTime) {
    const std::string first = sealed(kDocument, "pw-1", kSealingCost);
    const std::string second = sealed(kDocument, "pw-1", kSealingCost);

    // ordered_json keeps the keys in the order of the text. Plain json would sort them, and the
    // checks of the layout and of the first and last key below would mean nothing.
    const nlohmann::ordered_json envelope = nlohmann::ordered_json::parse(first);
    EXPECT_EQ(envelope["format"], "kinfolio-encrypted-backup");
    EXPECT_EQ(envelope["version"], 1);
    EXPECT_EQ(envelope["cipher"], "aes-256-gcm");
    // Converted to plain json, which sorts its keys, so this compares the fields and values of kdf
    // but not their order.
    EXPECT_EQ(json(envelope["kdf"]), json({{"algorithm", "argon2id"},
                                           {"version", 19},
                                           {"memory_kib", kSealingCost.memory_kib},
                                           {"passes", kSealingCost.passes},
                                           {"lanes", kSealingCost.lanes}}));
    EXPECT_EQ(decoded(envelope["salt"]).size(), 16u);
    EXPECT_EQ(decoded(envelope["nonce"]).size(), 12u);
    // GCM ciphertext is as long as its plaintext; the 16 extra bytes are the tag, stored at the
    // end of the same field.
    EXPECT_EQ(decoded(envelope["ciphertext"]).size(), kDocument.size() + 16);
    // Nothing of the document shows through.
    EXPECT_EQ(first.find("张三"), std::string::npos);
    EXPECT_EQ(first.find("medical_records"), std::string::npos);
    // Two-space indentation as the backup itself; the format leads, the
    // ciphertext closes.
    EXPECT_EQ(first, envelope.dump(2));
    EXPECT_EQ(envelope.begin().key(), "format");
    EXPECT_EQ((--envelope.end()).key(), "ciphertext");

    const nlohmann::ordered_json other = nlohmann::ordered_json::parse(second);
    EXPECT_NE(other["salt"], envelope["salt"]);
    EXPECT_NE(other["nonce"], envelope["nonce"]);
    EXPECT_NE(other["ciphertext"], envelope["ciphertext"]);

    for (const std::string& text : {first, second}) {
        const auto opened = open(text, "pw-1");
        ASSERT_TRUE(opened.has_value()) << opened.error().display();
        // The fallback text differs from the document, so a reader that took the envelope for a
        // plain text would fail here.
        EXPECT_EQ(opened->value_or("(not an envelope)"), kDocument);
    }
}

TEST(BackupEnvelopeTest, AnEmptyDocumentRoundTrips) {
    // Nothing is left to encrypt, so the ciphertext field holds the 16-byte tag alone: the
    // shortest one that can be accepted.
    const auto opened = open(sealed("", "pw"), "pw");
    ASSERT_TRUE(opened.has_value()) << opened.error().display();
    // A fallback other than "" is needed here: it tells an opened empty document from a text that
    // was not recognised as an envelope.
    EXPECT_EQ(opened->value_or("(not an envelope)"), "");
}

TEST(BackupEnvelopeTest, TextsThatAreNoEnvelopePassThroughUnchanged) {
    const std::vector<std::string> texts = {
        kDocument,
        "",
        "not json at all",
        "[\"kinfolio-encrypted-backup\"]",
        // Mentions the format, but not as the top-level "format".
        R"({"members": [{"name": "kinfolio-encrypted-backup"}]})",
        R"({"format": "something-else", "ciphertext": "AAAA"})",
        // A plain backup cut short whose text mentions the format in a note.
        R"({"members": [{"notes": "\"format\": \"kinfolio-encrypted-backup\"")",
    };
    for (const std::string& text : texts) {
        // Tried without and with a password: a plain backup must not ask for one, nor be refused
        // because one was given.
        for (const std::optional<std::string_view> password :
             {std::optional<std::string_view>(), std::optional<std::string_view>("pw")}) {
            const auto opened = open(text, password);
            ASSERT_TRUE(opened.has_value()) << text << ": " << opened.error().display();
            // Success with an empty optional is the answer for "not an envelope"; the caller still
            // has its own text to read.
            EXPECT_FALSE(opened->has_value()) << text;
        }
    }
}

// The limit is on the document, not the text. Here 30,000 bytes plus the tag make 40,024 Base64
// characters, while a document of 1,000 bytes would need only 1,356, so under that limit the text
// cannot be a fitting envelope.
TEST(BackupEnvelopeTest, ATextTooLongForAnEnvelopeOfTheLargestDocumentIsLeftToTheReader) {
    const std::string document(30000, 'x');
    const std::string envelope = sealed(document, "pw");
    // Large enough: opened. Too small for this envelope: not parsed at all.
    const auto fits = backup_envelope::open(envelope, "pw", document.size());
    ASSERT_TRUE(fits.has_value()) << fits.error().display();
    EXPECT_EQ(fits->value_or(""), document);
    const auto beyond = backup_envelope::open(envelope, "pw", 1000);
    ASSERT_TRUE(beyond.has_value()) << beyond.error().display();
    EXPECT_FALSE(beyond->has_value());
}

// No password and an empty one both get the request to enter one. Any other wrong password gets
// the same message as a changed file, since a failed tag cannot tell the two apart. "right " and
// "Right" show that passwords are neither trimmed nor case-folded.
TEST(BackupEnvelopeTest, AMissingOrWrongPasswordOpensNothing) {
    const std::string envelope = sealed(kDocument, "right");
    struct Case {
        std::optional<std::string_view> password;
        std::string text;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "此备份已加密，请输入备份密码"}, {"", "此备份已加密，请输入备份密码"},
        {"wrong", "备份密码错误或文件已被改动"},        {"right ", "备份密码错误或文件已被改动"},
        {"Right", "备份密码错误或文件已被改动"},
    };
    for (const Case& c : cases) {
        const auto opened = open(envelope, c.password);
        ASSERT_FALSE(opened.has_value()) << c.password.value_or("(none)");
        EXPECT_EQ(opened.error().display(), c.text) << c.password.value_or("(none)");
    }
}

// One change to a valid envelope and what reading it must answer.
using Envelope = nlohmann::ordered_json;
struct Tamper {
    std::string what;
    std::function<void(Envelope&)> change;
    std::string error;  // the display text, or its start for BadBackup
};

// Takes the bytes by value, so the caller's stay as they were. Flipping one bit keeps the length,
// and at() throws if an index lies outside the data instead of changing nothing.
std::vector<uint8_t> flipped(std::vector<uint8_t> bytes, std::size_t index) {
    bytes.at(index) ^= 0x01;
    return bytes;
}

TEST(BackupEnvelopeTest, EveryChangedHeaderFieldOrCiphertextByteIsRefused) {
    const std::string kWrong = "备份密码错误或文件已被改动";
    // Indexes into the decoded ciphertext: 0 to kDocument.size() - 1 are encrypted text, the next
    // 16 up to sealed_size - 1 are the tag.
    const std::size_t sealed_size = kDocument.size() + aes_gcm::kTagLength;
    auto flip_ciphertext = [](std::size_t index) {
        // The index is captured by value because the inner lambda is stored in a case and runs
        // after the outer one has returned. The flip is made on decoded bytes, so the field stays
        // valid Base64 and the tag check is what refuses it.
        return [index](Envelope& e) { e["ciphertext"] = encoded(flipped(decoded(e["ciphertext"]), index)); };
    };
    // The first group must stay inside the accepted ranges (72 KiB within 8–262144, 2 passes
    // within 1–10, 2 lanes within 1–4), or it would get a range message instead of kWrong. The
    // second group steps just outside a rule, such as 15 bytes where a tag needs 16, or far
    // outside: -3 and 4294967295 passes must both read as out of range, not wrap into it.
    const std::vector<Tamper> cases = {
        // Changes that still read as an envelope: the key or the associated
        // data differ, so the tag does not match.
        {"kdf.memory_kib", [](Envelope& e) { e["kdf"]["memory_kib"] = 72; }, kWrong},
        {"kdf.passes", [](Envelope& e) { e["kdf"]["passes"] = 2; }, kWrong},
        {"kdf.lanes", [](Envelope& e) { e["kdf"]["lanes"] = 2; }, kWrong},
        {"salt", [](Envelope& e) { e["salt"] = encoded(flipped(decoded(e["salt"]), 5)); }, kWrong},
        {"nonce", [](Envelope& e) { e["nonce"] = encoded(flipped(decoded(e["nonce"]), 11)); }, kWrong},
        {"first ciphertext byte", flip_ciphertext(0), kWrong},
        {"middle ciphertext byte", flip_ciphertext(kDocument.size() / 2), kWrong},
        {"last ciphertext byte", flip_ciphertext(kDocument.size() - 1), kWrong},
        {"first tag byte", flip_ciphertext(kDocument.size()), kWrong},
        {"last tag byte", flip_ciphertext(sealed_size - 1), kWrong},
        {"ciphertext one byte short",
         [](Envelope& e) {
             // Still longer than a tag, so the length check passes. The last 16 bytes are now one
             // encrypted byte and 15 bytes of the tag, which cannot match.
             auto bytes = decoded(e["ciphertext"]);
             bytes.pop_back();
             e["ciphertext"] = encoded(bytes);
         },
         kWrong},
        // Changes refused before anything is derived.
        {"4 GiB of memory", [](Envelope& e) { e["kdf"]["memory_kib"] = 4194304; },
         "备份文件有误: 加密备份的字段 kdf.memory_kib 超出允许范围 8–262144"},
        {"too many passes", [](Envelope& e) { e["kdf"]["passes"] = 4294967295u; },
         "备份文件有误: 加密备份的字段 kdf.passes 超出允许范围 1–10"},
        {"no lane", [](Envelope& e) { e["kdf"]["lanes"] = 0; },
         "备份文件有误: 加密备份的字段 kdf.lanes 超出允许范围 1–4"},
        {"negative passes", [](Envelope& e) { e["kdf"]["passes"] = -3; },
         "备份文件有误: 加密备份的字段 kdf.passes 超出允许范围 1–10"},
        {"fractional memory", [](Envelope& e) { e["kdf"]["memory_kib"] = 64.5; },
         "备份文件有误: 加密备份的字段 kdf.memory_kib 应为整数"},
        {"kdf.algorithm", [](Envelope& e) { e["kdf"]["algorithm"] = "argon2i"; },
         "备份文件有误: 加密备份使用了不支持的密钥派生算法 argon2i"},
        {"kdf.version", [](Envelope& e) { e["kdf"]["version"] = 16; },
         "备份文件有误: 加密备份的字段 kdf.version 超出允许范围 19–19"},
        {"newer version", [](Envelope& e) { e["version"] = 2; },
         "备份文件有误: 加密备份的格式版本 2 比本版本支持的 1 更新，请升级应用后再打开"},
        {"version zero", [](Envelope& e) { e["version"] = 0; }, "备份文件有误: 加密备份的格式版本 0 无效"},
        {"cipher", [](Envelope& e) { e["cipher"] = "aes-128-gcm"; },
         "备份文件有误: 加密备份使用了不支持的加密算法 aes-128-gcm"},
        {"short salt", [](Envelope& e) { e["salt"] = encoded(std::vector<uint8_t>(8, 7)); },
         "备份文件有误: 加密备份的字段 salt 应为 16–64 字节，实为 8 字节"},
        {"long nonce", [](Envelope& e) { e["nonce"] = encoded(std::vector<uint8_t>(16, 7)); },
         "备份文件有误: 加密备份的字段 nonce 应为 12 字节，实为 16 字节"},
        {"ciphertext shorter than a tag",
         [](Envelope& e) { e["ciphertext"] = encoded(std::vector<uint8_t>(15, 1)); },
         "备份文件有误: 加密备份的字段 ciphertext 过短，不足以包含校验标签"},
        {"ciphertext not Base64", [](Envelope& e) { e["ciphertext"] = "@@@@"; },
         "备份文件有误: 加密备份的字段 ciphertext 不是有效的 Base64"},
        {"salt not text", [](Envelope& e) { e["salt"] = 12; }, "备份文件有误: 加密备份的字段 salt 应为文本"},
        {"kdf not an object", [](Envelope& e) { e["kdf"] = "argon2id"; },
         "备份文件有误: 加密备份的字段 kdf 应为对象"},
        {"missing nonce", [](Envelope& e) { e.erase("nonce"); }, "备份文件有误: 加密备份缺少字段 nonce"},
        {"missing kdf.passes", [](Envelope& e) { e["kdf"].erase("passes"); },
         "备份文件有误: 加密备份缺少字段 kdf.passes"},
        {"missing ciphertext", [](Envelope& e) { e.erase("ciphertext"); },
         "备份文件有误: 加密备份缺少字段 ciphertext"},
        {"unknown field", [](Envelope& e) { e["comment"] = "x"; },
         "备份文件有误: 加密备份含有未知字段 comment"},
        {"unknown kdf field", [](Envelope& e) { e["kdf"]["secret"] = 1; },
         "备份文件有误: 加密备份含有未知字段 kdf.secret"},
    };
    // Sealed once and copied for each case, so changes do not add up and each error belongs to one
    // change.
    const Envelope original = Envelope::parse(sealed(kDocument, "pw"));
    for (const Tamper& c : cases) {
        Envelope changed = original;
        c.change(changed);
        // Guards the table itself: a change that altered nothing would leave a valid envelope, and
        // the case would test nothing.
        ASSERT_NE(changed, original) << c.what;
        const auto opened = open(changed.dump(2), "pw");
        ASSERT_FALSE(opened.has_value()) << c.what << " opened";
        // Compares only as much of the message as the case gives, so a message may go on after the
        // expected start.
        EXPECT_EQ(opened.error().display().substr(0, c.error.size()), c.error) << c.what;
    }
    // The untouched envelope still opens: the refusals come from the changes.
    const auto untouched = open(original.dump(2), "pw");
    ASSERT_TRUE(untouched.has_value()) << untouched.error().display();
    EXPECT_EQ(untouched->value_or(""), kDocument);
}

// Cut short anywhere after its format, an envelope is said to be incomplete
// first; one damaged in the middle is damaged, not incomplete.
TEST(BackupEnvelopeTest, ATruncatedEnvelopeIsIncompleteAtEveryCut) {
    const std::string envelope = sealed(kDocument, "pw");
    // The name has 25 characters and its closing quote makes 26, so the first cut falls right
    // after the complete format value. Cut any earlier, the text would not yet name its format in
    // full.
    const std::size_t format_end = envelope.find("kinfolio-encrypted-backup\"") + 26;
    ASSERT_LT(format_end, 64u);  // the format leads the file
    // Steps of 7 keep the number of cuts down and, as 7 and 4 share no factor, still reach each
    // position within a four-character Base64 group. The full length is excluded, so each text
    // lacks at least its last character.
    for (std::size_t cut = format_end; cut < envelope.size(); cut += 7) {
        const auto opened = open(envelope.substr(0, cut), "pw");
        ASSERT_FALSE(opened.has_value()) << "cut at " << cut;
        EXPECT_EQ(opened.error().display(),
                  "备份文件有误: 文件不完整，可能未复制完。加密备份不完整或已损坏（不是完整的 JSON 文本）")
            << "cut at " << cut;
    }

    std::string damaged = envelope;
    // The colon is the ninth character of the pattern, hence +8. The quote before it keeps the
    // search from matching the "ciphertext" key.
    const std::size_t colon = damaged.find("\"cipher\":") + 8;
    ASSERT_EQ(damaged[colon], ':');
    // A space in place of the colon breaks the JSON but keeps the length and the closing brace.
    // The expected message therefore lacks the sentence about an incomplete file that the cuts
    // above get.
    damaged[colon] = ' ';
    const auto opened = open(damaged, "pw");
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().display(), "备份文件有误: 加密备份不完整或已损坏（不是完整的 JSON 文本）");
}

// A document large enough that its ciphertext is read from the text where it
// lies (backup/long_literals.h), with its Base64 as written and with every
// "/" escaped as "\/"; one changed byte is still refused.
TEST(BackupEnvelopeTest, ALongCiphertextOpensWhereItLiesWithOrWithoutEscapes) {
    std::string document = "{\"members\": [], \"notes\": \"";
    // Grows past 150,000 bytes, about 200,000 characters of Base64. The current size goes into
    // each piece, so the pieces differ and a misplaced or repeated stretch would show in the
    // comparison.
    while (document.size() < 150'000) {
        document += "体检报告 " + std::to_string(document.size()) + " ";
    }
    document += "\"}";
    const std::string envelope = sealed(document, "pw");
    std::string escaped;
    for (const char byte : envelope) {
        // JSON reads "\/" as "/", so both texts hold the same envelope, but the Base64 in the
        // escaped one is no longer contiguous.
        escaped += byte == '/' ? std::string("\\/") : std::string(1, byte);
    }
    // Makes sure there was a "/" to escape; otherwise the second round below would only repeat the
    // first.
    ASSERT_GT(escaped.size(), envelope.size());
    for (const std::string& text : {envelope, escaped}) {
        const auto opened = open(text, "pw");
        ASSERT_TRUE(opened.has_value()) << opened.error().display();
        EXPECT_TRUE(opened->value_or("") == document);
    }
    std::string changed = envelope;
    // The ciphertext is the last field and some 200,000 characters long, so 100,000 past its key
    // lies well inside it.
    const std::size_t middle = changed.find("\"ciphertext\"") + 100'000;
    // Both replacements are Base64 letters and the choice always differs from what stood there.
    // The text still decodes, so the refusal has to come from the tag.
    changed[middle] = changed[middle] == 'A' ? 'B' : 'A';
    const auto refused = open(changed, "pw");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().display(), "备份密码错误或文件已被改动");
}

// Sealed inside the buffer the document was written in, in either form: the
// buffer is not replaced when it had room_to_seal's room, the text is the
// library's layout of itself (as seal's always was), the JSON string is that
// text escaped as the command answers write strings, and both open to the
// document.
TEST(BackupEnvelopeTest, SealingInPlaceWritesTheEnvelopeOrItsJsonStringInTheSameBuffer) {
    std::string long_document = "{\"members\": [], \"notes\": \"";
    while (long_document.size() < 150'000) {
        long_document += "体检报告 " + std::to_string(long_document.size()) + " ";
    }
    long_document += "\"}";
    // The three documents cover a short text, one with nothing to encrypt, and one whose envelope
    // is far larger than the original buffer content.
    for (const std::string& document : {kDocument, std::string(), long_document}) {
        for (const Form form : {Form::Text, Form::JsonString}) {
            SCOPED_TRACE(std::to_string(document.size()) + (form == Form::Text ? " text" : " string"));
            std::string buffer;
            // The room must be reserved before the document goes in and the address is taken: a
            // later reallocation would move the text and defeat the check of place below.
            buffer.reserve(document.size() + room_to_seal(document.size()));
            buffer = document;
            const char* const place = buffer.data();
            const auto done = seal_in_place(buffer, "备份密码 pw", form, kTestCost);
            ASSERT_TRUE(done.has_value()) << done.error().display();
            // Compares addresses, not characters: the same pointer after sealing means that the
            // string was not reallocated.
            EXPECT_EQ(buffer.data(), place);

            // A copy, because in the JsonString form the envelope is unwrapped from the buffer,
            // while the buffer itself is still compared with the expected bytes.
            std::string envelope = buffer;
            if (form == Form::JsonString) {
                const json string = json::parse(buffer);
                ASSERT_TRUE(string.is_string());
                envelope = string.get<std::string>();
                std::string written;
                json_text::Output out(written);
                json_text::write_string(out, envelope);
                EXPECT_TRUE(buffer == written);
            }
            // Parsing and dumping again must give the same bytes, so the envelope written by hand
            // into the buffer has the library's own two-space layout and escapes.
            EXPECT_TRUE(envelope == nlohmann::ordered_json::parse(envelope).dump(2));
            const auto opened = open(envelope, "备份密码 pw");
            ASSERT_TRUE(opened.has_value()) << opened.error().display();
            EXPECT_TRUE(opened->value_or("(not an envelope)") == document);
        }
    }
}

// seal_in_place gives seal's bytes; a buffer without room for the tag is refused.
TEST(AesGcmTest, SealingInPlaceGivesTheBytesSealGives) {
    // Key and nonce are fixed so that two separate seals can be compared byte for byte; with fresh
    // ones they would differ.
    const std::vector<uint8_t> key(aes_gcm::kKeyLength, 3);
    const std::vector<uint8_t> nonce(aes_gcm::kNonceLength, 4);
    const std::vector<uint8_t> header = {'m', '=', '1'};
    // No data, less than one 16-byte AES block, and 62 whole blocks followed by 8 bytes.
    for (const std::size_t length : {0u, 1u, 1000u}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> plaintext(length);
        for (std::size_t i = 0; i < length; ++i)
            plaintext[i] = static_cast<uint8_t>(i);
        const auto sealed = aes_gcm::seal(key, nonce, plaintext, header);
        ASSERT_TRUE(sealed.has_value());
        std::vector<uint8_t> buffer = plaintext;
        // The in-place form takes the last kTagLength bytes of the buffer as room for the tag and
        // the rest as plaintext, so the buffer is enlarged first.
        buffer.resize(length + aes_gcm::kTagLength);
        ASSERT_TRUE(aes_gcm::seal_in_place(key, nonce, buffer, header).has_value());
        EXPECT_EQ(buffer, *sealed);
    }
    // One byte less than a tag, so not even an empty plaintext would fit.
    std::vector<uint8_t> too_small(aes_gcm::kTagLength - 1);
    EXPECT_FALSE(aes_gcm::seal_in_place(key, nonce, too_small).has_value());
}

TEST(AesGcmTest, OpeningInPlaceGivesThePlaintextOrWipesEverything) {
    const std::vector<uint8_t> key(aes_gcm::kKeyLength, 3);
    const std::vector<uint8_t> nonce(aes_gcm::kNonceLength, 4);
    const std::vector<uint8_t> plaintext(1000, 'p');
    const auto sealed = aes_gcm::seal(key, nonce, plaintext);
    ASSERT_TRUE(sealed.has_value());
    std::vector<uint8_t> buffer = *sealed;
    // Returns the plaintext's length and leaves the buffer's size alone, so only the first *length
    // bytes are compared; what follows is the tag's room.
    const auto length = aes_gcm::open_in_place(key, nonce, buffer);
    ASSERT_TRUE(length.has_value());
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*length)),
              plaintext);

    std::vector<uint8_t> changed = *sealed;
    // Byte 500 lies in the encrypted part, bytes 0 to 999 of 1,016.
    changed[500] ^= 1;
    EXPECT_FALSE(aes_gcm::open_in_place(key, nonce, changed).has_value());
    // After a failed tag the whole buffer, tag included, must be zero, so that no unauthenticated
    // plaintext stays behind for a caller that ignores the error.
    EXPECT_EQ(changed, std::vector<uint8_t>(sealed->size(), 0));
}

TEST(AesGcmTest, TheAssociatedDataIsAuthenticated) {
    const std::vector<uint8_t> key(aes_gcm::kKeyLength, 3);
    const std::vector<uint8_t> nonce(aes_gcm::kNonceLength, 4);
    const std::vector<uint8_t> plaintext = {'h', 'i'};
    const std::vector<uint8_t> header = {'m', '=', '1'};
    const auto sealed = aes_gcm::seal(key, nonce, plaintext, header);
    ASSERT_TRUE(sealed.has_value());

    const auto same = aes_gcm::open(key, nonce, *sealed, header);
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(std::vector<uint8_t>(same->span().begin(), same->span().end()), plaintext);
    // A changed byte, no data at all, and the same bytes with a zero appended: the length counts
    // as well as the content.
    for (const std::vector<uint8_t>& other : {std::vector<uint8_t>{'m', '=', '2'}, std::vector<uint8_t>{},
                                              std::vector<uint8_t>{'m', '=', '1', 0}}) {
        EXPECT_FALSE(aes_gcm::open(key, nonce, *sealed, other).has_value());
    }
    // Without associated data the tag differs from one made with it.
    const auto without = aes_gcm::seal(key, nonce, plaintext);
    ASSERT_TRUE(without.has_value());
    // In GCM the associated data enters the tag but not the encryption, so the two results share
    // their first 2 bytes and differ in the 16 after them.
    EXPECT_NE(*without, *sealed);
}

}  // namespace
}  // namespace kinfolio::backup_envelope
