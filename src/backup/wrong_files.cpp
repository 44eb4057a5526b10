#include "backup/wrong_files.h"

#include <array>
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace kinfolio {

namespace {

// U+FFFD as UTF-8: what a byte that is not UTF-8 becomes in the page's text.
constexpr std::string_view kReplaced = "\xEF\xBF\xBD";

struct Signature {
    std::string_view start;  // the file's first bytes
    std::string_view sentence;
    std::string_view format;
};

// Raw first bytes, and the same read as UTF-8 by the page.
constexpr std::array kSignatures = {
    Signature{"%PDF-", wrong_file_texts::kPdf, "PDF"},
    Signature{"\x89PNG", wrong_file_texts::kPicture, "PNG"},
    Signature{"\xEF\xBF\xBDPNG", wrong_file_texts::kPicture, "PNG"},
    Signature{"\xFF\xD8\xFF", wrong_file_texts::kPicture, "JPEG"},
    Signature{"GIF87a", wrong_file_texts::kPicture, "GIF"},
    Signature{"GIF89a", wrong_file_texts::kPicture, "GIF"},
    Signature{"PK\x03\x04", wrong_file_texts::kArchive, "ZIP"},
    Signature{"SQLite format 3", wrong_file_texts::kDatabase, "SQLite"},
};

// Whether `text` holds `part` within its first `within` bytes.
bool near_start(std::string_view text, std::string_view part, std::size_t within) {
    return text.substr(0, within).find(part) != std::string_view::npos;
}

// The formats whose name is not at the very start: a JPEG read as text (its
// first bytes all become U+FFFD, then "JFIF" or "Exif"), WebP ("RIFF", a size,
// "WEBP") and HEIC (a size, then "ftyp" and a HEIF brand).
std::optional<WrongFile> recognise_later_name(std::string_view text) {
    if (text.starts_with(kReplaced) && (near_start(text, "JFIF", 32) || near_start(text, "Exif", 32))) {
        return WrongFile{wrong_file_texts::kPicture, "JPEG"};
    }
    if (text.starts_with("RIFF") && near_start(text, "WEBP", 24)) {
        return WrongFile{wrong_file_texts::kPicture, "WebP"};
    }
    for (const std::string_view brand : {"ftypheic", "ftypheix", "ftypmif1", "ftypavif"}) {
        if (near_start(text, brand, 24)) {
            return WrongFile{wrong_file_texts::kPicture, brand == "ftypavif" ? "AVIF" : "HEIC"};
        }
    }
    return std::nullopt;
}

// Whether `c` can be the first character of a JSON text.
bool may_begin_json(char c) {
    return c == '{' || c == '[' || c == '"' || c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' ||
           c == 'n';
}

// Reads JSON without keeping anything; notes where and why it stopped.
struct StopFinder {
    using Json = nlohmann::json;
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const std::string&) { return true; }
    bool string(std::string&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    bool key(std::string&) { return true; }
    template <typename Exception>
    bool parse_error(std::size_t position, const std::string&, const Exception& exception) {
        stopped_at = position;
        at_end = std::string_view(exception.what()).find("end of input") != std::string_view::npos;
        return false;
    }

    std::size_t stopped_at = 0;
    bool at_end = false;
};

}  // namespace

bool json_cut_short(std::string_view text) {
    StopFinder finder;
    if (nlohmann::json::sax_parse(text, &finder)) {
        return false;
    }
    // A character or a text left open is read past the end.
    return finder.at_end || finder.stopped_at > text.size();
}

std::optional<WrongFile> recognise_wrong_file(std::string_view text) {
    for (const Signature& signature : kSignatures) {
        if (text.starts_with(signature.start)) {
            return WrongFile{signature.sentence, signature.format};
        }
    }
    if (auto later = recognise_later_name(text)) {
        return later;
    }
    std::string_view rest = text;
    if (rest.starts_with("\xEF\xBB\xBF")) {
        rest.remove_prefix(3);  // a byte order mark, which the JSON reader skips too
    }
    const std::size_t first = rest.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && !may_begin_json(rest[first])) {
        return WrongFile{wrong_file_texts::kNotJson, ""};
    }
    return std::nullopt;
}

}  // namespace kinfolio
