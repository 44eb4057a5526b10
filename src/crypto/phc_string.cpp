// Hand-written: libargon2 has no separate PHC parser (its decoder parses,
// then validates the parameters before it looks at what is left of the
// string), so on its own it cannot tell a string that is not PHC at all from
// a well-formed one with parameters it refuses.

#include "crypto/phc_string.h"

#include <vector>

namespace kinfolio::crypto::phc {
namespace {

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool is_b64_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool is_value_char(char c) {
    return is_b64_char(c) || c == '.' || c == '-';
}

// True when `text` is not empty and every character satisfies `predicate`.
template <typename Predicate>
bool all_of(std::string_view text, Predicate predicate) {
    if (text.empty())
        return false;
    for (const char c : text) {
        if (!predicate(c))
            return false;
    }
    return true;
}

bool is_name(std::string_view text) {
    return text.size() <= 32 && all_of(text, is_name_char);
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

std::unexpected<std::string> error(const char* message) {
    return std::unexpected(std::string(message));
}

bool is_parameter_list(std::string_view field) {
    for (const auto parameter : split(field, ',')) {
        const std::size_t equals = parameter.find('=');
        if (equals == std::string_view::npos || !is_name(parameter.substr(0, equals)) ||
            !all_of(parameter.substr(equals + 1), is_value_char)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::expected<std::string_view, std::string> parse_identifier(std::string_view text) {
    if (text.empty() || text.front() != '$') {
        return error("not a PHC string: it must begin with '$'");
    }
    const auto fields = split(text.substr(1), '$');
    if (!is_name(fields[0])) {
        return error("invalid algorithm identifier");
    }

    std::size_t next = 1;
    if (next < fields.size() && fields[next].starts_with("v=")) {
        if (!all_of(fields[next].substr(2), [](char c) { return c >= '0' && c <= '9'; })) {
            return error("invalid version");
        }
        ++next;
    }
    if (next < fields.size() && fields[next].find('=') != std::string_view::npos) {
        if (!is_parameter_list(fields[next])) {
            return error("invalid parameter list");
        }
        ++next;
    }
    if (next < fields.size()) {
        if (!all_of(fields[next], is_value_char)) {
            return error("invalid salt");
        }
        ++next;
    }
    if (next < fields.size()) {
        // Unpadded Base64 never leaves a single symbol in its last group.
        if (!all_of(fields[next], is_b64_char) || fields[next].size() % 4 == 1) {
            return error("invalid hash");
        }
        ++next;
    }
    if (next < fields.size()) {
        return error("unexpected field after the hash");
    }
    return fields[0];
}

std::vector<Parameter> parameters_of(std::string_view text) {
    std::vector<Parameter> parameters;
    const auto fields = split(text.substr(1), '$');
    std::size_t next = 1;
    if (next < fields.size() && fields[next].starts_with("v=")) {
        ++next;
    }
    if (next < fields.size() && fields[next].find('=') != std::string_view::npos) {
        for (const auto parameter : split(fields[next], ',')) {
            const std::size_t equals = parameter.find('=');
            parameters.push_back({parameter.substr(0, equals), parameter.substr(equals + 1)});
        }
    }
    return parameters;
}

}  // namespace kinfolio::crypto::phc
