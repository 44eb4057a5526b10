#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kinfolio::shell {

// One file of the page's build output, as the build-time embedder stored it:
// its absolute path ("/index.html"), its content type and its bytes
// compressed with Brotli. The bytes live in the program's read-only data.
struct Asset {
    std::string_view path;
    std::string_view content_type;
    std::span<const std::uint8_t> compressed;
};

// The page's files plus the script hashes computed from them at build time.
// `script_hashes` are CSP hash sources ("'sha256-<base64>'") of every script
// file, taken over the uncompressed bytes; every HTML response admits them.
struct AssetTable {
    std::span<const Asset> assets;
    std::span<const std::string_view> script_hashes;
};

// The table generated from the page's build output (defined by the
// generated source that the embedder writes).
AssetTable embedded_assets();

// Finds the asset for a request path. Tries, in order: the path itself, the
// path plus ".html", the path plus "/index.html" and last "/index.html" (a
// trailing "/" on the path is dropped before the two suffixes are added).
// Returns nullptr when not even "/index.html" is in the table.
const Asset* find_asset(const AssetTable& table, std::string_view request_path);

// Decompresses an asset's bytes; nullopt when the stored data is not a
// complete Brotli stream.
std::optional<std::string> decompress(const Asset& asset);

// True for the content type of an HTML document (these responses carry the
// Content-Security-Policy header).
bool is_html(std::string_view content_type);

// The policy sent with every HTML response: the fixed directives, then a
// script-src admitting 'self' and every script hash of the table. The user
// scripts the shell injects (command bridge, link script) are run by WebKit
// outside the page's CSP, so no nonces are needed for them.
std::string content_security_policy(const AssetTable& table);

}  // namespace kinfolio::shell
