/*
 * Checks how a request path is matched to an embedded page, how Brotli content is unpacked and how
 * the content security policy is put together. The lookup tests use entries with empty content,
 * since only the paths decide the match. The unpacking test compresses its own text first, then
 * damages copies of that stream to see them refused.
 */
#include "shell/assets.h"

#include <array>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <gtest/gtest.h>

namespace kinfolio::shell {
namespace {

// The buffer starts at Brotli's worst-case size. The encoder takes size as the room available and
// overwrites it with the bytes written, so the final resize drops the unused tail.
std::vector<std::uint8_t> brotli(const std::string& text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                      text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                      out.data()));
    out.resize(size);
    return out;
}

TEST(FindAssetTest, TriesPathThenHtmlThenIndexThenEntryPage) {
    const std::array<Asset, 4> assets = {{
        {"/index.html", "text/html", {}},
        {"/about.html", "text/html", {}},
        {"/docs/index.html", "text/html", {}},
        {"/assets/app.js", "text/javascript", {}},
    }};
    const AssetTable table{assets, {}};
    const struct {
        std::string_view request;
        // "/docs" matches neither itself nor "/docs.html", so it reaches "/docs/index.html";
        // "/no/such/file.js" matches nothing and ends at "/index.html".
        std::string_view found;
    } cases[] = {
        {"/assets/app.js", "/assets/app.js"}, {"/about", "/about.html"}, {"/docs", "/docs/index.html"},
        {"/docs/", "/docs/index.html"},       {"/", "/index.html"},      {"/no/such/file.js", "/index.html"},
        {"/ASSETS/app.js", "/index.html"},  // paths are case-sensitive
    };
    for (const auto& c : cases) {
        const Asset* asset = find_asset(table, c.request);
        ASSERT_NE(asset, nullptr) << c.request;
        EXPECT_EQ(asset->path, c.found) << c.request;
    }
}

TEST(FindAssetTest, NothingWithoutAnEntryPage) {
    // Without "/index.html" the last fallback has nothing to return, so callers must expect a null
    // pointer.
    const std::array<Asset, 1> assets = {{{"/app.js", "text/javascript", {}}}};
    EXPECT_EQ(find_asset({assets, {}}, "/missing"), nullptr);
}

TEST(DecompressTest, RestoresTheBytesAndRejectsDamagedStreams) {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "家庭健康 " + std::to_string(i) + "\n";  // several output buffers
    const std::vector<std::uint8_t> compressed = brotli(text);

    EXPECT_EQ(decompress({"/a", "text/plain", compressed}), text);

    // Half a stream may already yield some text, but the answer must be nullopt, not that partial
    // text.
    const std::span<const std::uint8_t> truncated(compressed.data(), compressed.size() / 2);
    EXPECT_EQ(decompress({"/a", "text/plain", truncated}), std::nullopt);

    // The stream itself is complete here; the single byte after its end is enough to refuse it.
    std::vector<std::uint8_t> trailing = compressed;
    trailing.push_back(0x00);
    EXPECT_EQ(decompress({"/a", "text/plain", trailing}), std::nullopt);

    const std::vector<std::uint8_t> garbage = {0xff, 0xff, 0xff, 0xff};
    EXPECT_EQ(decompress({"/a", "text/plain", garbage}), std::nullopt);
}

TEST(ContentSecurityPolicyTest, AdmitsSelfAndEveryScriptHash) {
    // The hashes carry their own single quotes, so the policy only joins them with spaces after
    // 'self'.
    const std::array<std::string_view, 2> hashes = {"'sha256-AAAA'", "'sha256-BBBB'"};
    EXPECT_EQ(
        content_security_policy({{}, hashes}),
        "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' blob: asset: app://asset; "
        "script-src 'self' 'sha256-AAAA' 'sha256-BBBB'");
}

}  // namespace
}  // namespace kinfolio::shell
