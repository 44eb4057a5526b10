/*
 * Looks up embedded page files by request path, expands their Brotli bytes and builds the
 * Content-Security-Policy text. The functions keep no state of their own; the table is passed in,
 * and a found Asset is handed to decompress for its bytes.
 */
#include "shell/assets.h"

#include <memory>

#include <brotli/decode.h>

namespace kinfolio::shell {
namespace {

// Where the page may load images from besides its own origin and asset:
// URLs. The shell maps no scheme to an HTTPS origin, so this names the
// app scheme's asset host; nothing is served from it today.
constexpr std::string_view kAssetOrigin = "app://asset";

// The returned pointer refers into the table's own storage, so it is valid only as long as that
// storage.
const Asset* exact(const AssetTable& table, std::string_view path) {
    for (const Asset& asset : table.assets) {
        if (asset.path == path)
            return &asset;
    }
    return nullptr;
}

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

const Asset* find_asset(const AssetTable& table, std::string_view request_path) {
    if (const Asset* asset = exact(table, request_path))
        return asset;
    // For "/a/" the stem is "/a", giving "/a.html" and then "/a/index.html". For "/" it is empty,
    // so the second try is "/index.html".
    std::string_view stem = request_path;
    if (stem.ends_with('/'))
        stem.remove_suffix(1);
    if (const Asset* asset = exact(table, std::string(stem) + ".html"))
        return asset;
    if (const Asset* asset = exact(table, std::string(stem) + "/index.html"))
        return asset;
    return exact(table, "/index.html");
}

std::optional<std::string> decompress(const Asset& asset) {
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder)
        return std::nullopt;

    std::string output;
    const std::uint8_t* next_in = asset.compressed.data();
    std::size_t available_in = asset.compressed.size();
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        // The output window restarts each round, while next_in and available_in live outside the
        // loop because the decoder advances them.
        std::uint8_t* next_out = buffer;
        std::size_t available_out = sizeof buffer;
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        // Appending comes before the switch because the call that reports success may also have
        // produced bytes.
        output.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                if (available_in != 0)
                    return std::nullopt;  // trailing garbage
                return output;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                continue;
            // All input is offered from the first call, so a request for more can never be met.
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated stream
            case BROTLI_DECODER_RESULT_ERROR:
                return std::nullopt;
        }
    }
}

// A prefix test, so "text/html; charset=utf-8" counts as well.
bool is_html(std::string_view content_type) {
    return content_type.starts_with("text/html");
}

std::string content_security_policy(const AssetTable& table) {
    std::string policy = "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' blob: asset: ";
    policy += kAssetOrigin;
    policy += "; script-src 'self'";
    // The hashes extend the script-src directive, which therefore has to stay last in the policy.
    for (std::string_view hash : table.script_hashes) {
        policy += ' ';
        policy += hash;
    }
    return policy;
}

}  // namespace kinfolio::shell
