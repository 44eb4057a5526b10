// Build-time tool: turns the page's build output into a C++ source holding
// the asset table (see shell/assets.h).
//
//   embed_assets <page-output-dir> <generated.cpp>
//
// Every regular file under the directory becomes one entry keyed by its
// absolute path ("/assets/index-<hash>.js"), compressed with Brotli at the
// highest quality, with a content type chosen by its extension. Every script
// file also yields a CSP hash source, "'sha256-<base64>'" over its
// uncompressed bytes. The output is rewritten only when its text changes, so
// an unchanged page causes no recompilation.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <brotli/encode.h>
#include <openssl/evp.h>

namespace {

namespace fs = std::filesystem;

struct PageFile {
    std::string key;  // absolute path inside the page
    std::string content_type;
    std::string bytes;
};

std::string_view content_type_for(const fs::path& path) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".txt", "text/plain; charset=utf-8"},
    };
    std::string extension = path.extension().string();
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [suffix, type] : kTypes) {
        if (extension == suffix)
            return type;
    }
    return "application/octet-stream";
}

bool is_script(const PageFile& file) {
    return file.content_type.starts_with("text/javascript");
}

std::expected<std::string, std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::unexpected("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::expected<std::vector<PageFile>, std::string> collect(const fs::path& root) {
    std::error_code error;
    if (!fs::is_directory(root, error)) {
        return std::unexpected("page output directory " + root.string() +
                               " does not exist (build the page first)");
    }
    std::vector<PageFile> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        auto bytes = read_file(entry.path());
        if (!bytes)
            return std::unexpected(bytes.error());
        const std::string relative = entry.path().lexically_relative(root).generic_string();
        files.push_back({"/" + relative, std::string(content_type_for(entry.path())), std::move(*bytes)});
    }
    std::ranges::sort(files, {}, &PageFile::key);
    if (std::ranges::find(files, std::string("/index.html"), &PageFile::key) == files.end()) {
        return std::unexpected("page output " + root.string() + " has no index.html");
    }
    return files;
}

std::expected<std::string, std::string> brotli(const std::string& bytes) {
    std::string output(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
    std::size_t size = output.size();
    if (output.empty() ||
        !BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                               reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                               reinterpret_cast<std::uint8_t*>(output.data()))) {
        return std::unexpected(std::string("Brotli compression failed"));
    }
    output.resize(size);
    return output;
}

std::expected<std::string, std::string> sha256_source(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &digest_size, EVP_sha256(), nullptr) != 1) {
        return std::unexpected(std::string("SHA-256 failed"));
    }
    std::string base64(4 * ((digest_size + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest,
                                        static_cast<int>(digest_size));
    base64.resize(static_cast<std::size_t>(written));
    return "'sha256-" + base64 + "'";
}

// A C++ string literal for ASCII-safe text (paths, types, hashes).
std::string cpp_literal(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::expected<std::string, std::string> generate(const fs::path& root) {
    auto files = collect(root);
    if (!files)
        return std::unexpected(files.error());

    std::ostringstream out;
    out << "// Generated at build time by embed_assets from the page's build output. Do not edit.\n"
        << "#include <array>\n#include <cstdint>\n\n#include \"shell/assets.h\"\n\n"
        << "namespace kinfolio::shell {\nnamespace {\n\n";
    std::vector<std::string> hashes;
    for (std::size_t index = 0; index < files->size(); ++index) {
        const PageFile& file = (*files)[index];
        auto compressed = brotli(file.bytes);
        if (!compressed)
            return std::unexpected(compressed.error());
        if (is_script(file)) {
            auto hash = sha256_source(file.bytes);
            if (!hash)
                return std::unexpected(hash.error());
            hashes.push_back(*hash);
        }
        out << "// " << file.key << ": " << file.bytes.size() << " bytes, " << compressed->size()
            << " compressed\nconstexpr std::uint8_t kData" << index << "[] = {";
        for (std::size_t i = 0; i < compressed->size(); ++i) {
            char byte[16];
            std::snprintf(byte, sizeof byte, "%s0x%02x,", i % 16 == 0 ? "\n    " : "",
                          static_cast<unsigned char>((*compressed)[i]));
            out << byte;
        }
        out << "\n};\n\n";
    }
    out << "constexpr std::array<Asset, " << files->size() << "> kAssets = {{\n";
    for (std::size_t index = 0; index < files->size(); ++index) {
        const PageFile& file = (*files)[index];
        out << "    {" << cpp_literal(file.key) << ", " << cpp_literal(file.content_type) << ", kData"
            << index << "},\n";
    }
    out << "}};\n\nconstexpr std::array<std::string_view, " << hashes.size() << "> kScriptHashes = {{\n";
    for (const std::string& hash : hashes)
        out << "    " << cpp_literal(hash) << ",\n";
    out << "}};\n\n}  // namespace\n\n"
        << "AssetTable embedded_assets() { return {kAssets, kScriptHashes}; }\n\n"
        << "}  // namespace kinfolio::shell\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: embed_assets <page-output-dir> <generated.cpp>\n");
        return 2;
    }
    auto text = generate(argv[1]);
    if (!text) {
        std::fprintf(stderr, "embed_assets: %s\n", text.error().c_str());
        return 1;
    }
    auto previous = read_file(argv[2]);
    if (previous && *previous == *text)
        return 0;
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << *text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "embed_assets: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
