/*
 * Prints strings, flags, numbers and nulls as JSON text by appending to the string an Output
 * refers to. String contents pass through put_string_body, which escapes them once, or twice when
 * the document itself sits inside a JSON string. Numbers and the words true, false and null go
 * through put_syntax unchanged, as they hold nothing to escape.
 */
#include "models/json_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace kinfolio::json_text {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Takes an unsigned byte because bytes of multi-byte UTF-8 characters are negative in a signed
// char and would pass the < 0x20 test.
bool needs_escaping(unsigned char byte) {
    return byte < 0x20 || byte == '"' || byte == '\\';
}

// Appends `text` to `target` escaped as the inside of a JSON string.
void escape_into(std::string& target, std::string_view text) {
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (!needs_escaping(byte)) {
            continue;
        }
        // Unescaped stretches are copied in one go: for a"b this appends a, then the escape, and
        // the final append adds b.
        target.append(text, run, index - run);
        run = index + 1;
        switch (byte) {
            case '"':
                target += "\\\"";
                break;
            case '\\':
                target += "\\\\";
                break;
            case '\b':
                target += "\\b";
                break;
            case '\f':
                target += "\\f";
                break;
            case '\n':
                target += "\\n";
                break;
            case '\r':
                target += "\\r";
                break;
            case '\t':
                target += "\\t";
                break;
            default: {
                const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
                target.append(escape, sizeof escape);
                break;
            }
        }
    }
    // If the last byte was escaped, run equals text.size() and this appends nothing.
    target.append(text, run);
}

template <typename Integer>
void write_integer(Output& out, Integer value) {
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;  // 24 bytes hold every 64-bit integer
    out.put_syntax(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

}  // namespace

void Output::put_string_body(std::string_view text) {
    const bool plain = std::none_of(text.begin(), text.end(),
                                    [](char c) { return needs_escaping(static_cast<unsigned char>(c)); });
    // Text with nothing to escape reads the same after one pass or two, so it needs no temporary
    // string.
    if (mode_ == Mode::Plain || plain) {
        escape_into(target_, text);
        return;
    }
    // Inside a string the escaped text is escaped once more.
    std::string once;
    // A quote becomes \" in the first pass and \\\" in the second, so parsing the outer string
    // gives back the inner JSON.
    escape_into(once, text);
    escape_into(target_, once);
}

void write_string(Output& out, std::string_view text) {
    out.put_quote();
    out.put_string_body(text);
    out.put_quote();
}

void write_value(Output& out, const std::string& text) {
    write_string(out, text);
}

// A string literal passed to write_value would land here, since pointer to bool outranks the
// conversion to std::string; use write_string for literals.
void write_value(Output& out, bool flag) {
    out.put_syntax(flag ? "true" : "false");
}

void write_value(Output& out, int64_t number) {
    write_integer(out, number);
}

void write_value(Output& out, const std::optional<int32_t>& number) {
    if (number) {
        write_integer(out, *number);
    } else {
        out.put_syntax("null");
    }
}

void write_value(Output& out, const std::optional<double>& number) {
    // Must precede the printer, which requires a finite number; JSON has no form for NaN or
    // infinity.
    if (!number || !std::isfinite(*number)) {
        out.put_syntax("null");
        return;
    }
    // nlohmann's own printer (shortest round-trip digits, ".0" on whole
    // numbers, plain notation from 1e-4 up to 1e15), the one dump() uses.
    char buffer[64];
    // Belongs to nlohmann's internal namespace, so check it when upgrading the library. It writes
    // no terminating null; the length comes from the returned end.
    const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, *number);
    out.put_syntax(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

}  // namespace kinfolio::json_text
