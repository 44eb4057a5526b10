#include "commands/request_reader.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backup/json_string.h"
#include "crypto/secret_bytes.h"

namespace kinfolio::commands {
namespace {

using Json = nlohmann::json;

void wipe(std::string& text) {
    crypto::cleanse(text.data(), text.capacity());
    text.clear();
}

// A string value decoded ahead of the parse, and which string value of the
// text it is (counted from 0, in the text's order, keys not counted).
struct DecodedValue {
    std::size_t index;
    std::string text;
};

// The texts the reader made from the request, wiped when it is done with
// them whatever the outcome.
struct Copies {
    std::string skeleton;
    std::vector<DecodedValue> values;

    Copies() = default;
    Copies(const Copies&) = delete;
    Copies& operator=(const Copies&) = delete;
    ~Copies() {
        wipe(skeleton);
        for (DecodedValue& value : values) {
            wipe(value.text);
        }
    }
};

constexpr bool is_json_space(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// Whether the literal that closes at `closing` is an object's key: in JSON
// text, and only there, a colon follows it.
bool is_key(std::string_view text, std::size_t closing) {
    std::size_t at = closing + 1;
    while (at < text.size() && is_json_space(text[at])) {
        ++at;
    }
    return at < text.size() && text[at] == ':';
}

// The quote that opens the next literal from `from` on, outside any literal;
// none when a NUL byte comes first, since the library ends its input at a
// NUL outside a literal and never reads what follows.
std::size_t next_literal(std::string_view text, std::size_t from) {
    const std::size_t found = text.find_first_of(std::string_view("\"\0", 2), from);
    return found != std::string_view::npos && text[found] == '"' ? found : std::string_view::npos;
}

// The large literal opened at `open`, decoded. The first of a text is decoded
// in the pass that finds its end; each later one (a text with several large
// values) into a buffer of its own size once its end is found, so that the
// room taken stays within the text's size however many there are.
std::optional<json_string::Literal> decode_large(std::string_view text, std::size_t open, bool first) {
    if (first) {
        return json_string::decode_literal(text, open);
    }
    const std::optional<std::size_t> closing = json_string::closing_quote(text, open);
    if (!closing) {
        return std::nullopt;
    }
    std::optional<std::string> value = json_string::decode(text.substr(open + 1, *closing - open - 1));
    if (!value) {
        return std::nullopt;
    }
    return json_string::Literal{*closing, std::move(*value)};
}

// read_request, with `buffer` (when given) the string that holds `text`,
// which the first large literal may be decoded in.
Json read(std::string_view text, std::string* buffer, std::size_t large_string_bytes) {
    // Outside a string literal every quote opens one, in any text the JSON
    // library reads that far; a text it refuses earlier is refused whatever
    // the literals after the fault hold. So each large literal can be
    // decoded here and stand as "" in the text the library parses (the
    // skeleton), which it accepts exactly when it accepts the whole text
    // with that literal in place.
    Copies copies;
    std::size_t copied = 0;  // bytes of `text` accounted for in the skeleton
    std::size_t string_values = 0;
    bool decoded_one = false;
    // The value decoded in `buffer` (its place among copies.values and its
    // size), and whether the buffer's bytes before the scan were overwritten.
    std::optional<std::pair<std::size_t, std::size_t>> in_buffer;
    bool overwritten = false;
    for (std::size_t open = next_literal(text, 0); open != std::string_view::npos;) {
        // A literal that closes within the threshold is left to the library;
        // a longer one is decoded in the pass that finds where it closes.
        const std::string_view within = text.substr(0, open + 1 + large_string_bytes);
        std::size_t closing = 0;
        if (const auto small = json_string::closing_quote(within, open)) {
            closing = *small;
            if (!is_key(text, closing)) {
                ++string_values;
            }
        } else if (buffer != nullptr && !decoded_one && open >= 7) {
            decoded_one = true;
            // What comes before the literal is kept before it is overwritten.
            copies.skeleton.append(text.substr(copied, open - copied));
            overwritten = true;
            const auto decoded = json_string::decode_literal_in_place(*buffer, open);
            if (!decoded) {
                return Json(Json::value_t::discarded);  // refused, or the text ends inside it
            }
            closing = decoded->closing;
            copied = closing + 1;
            if (is_key(text, closing)) {
                // Its text is gone: it stands in the skeleton as the library writes it.
                std::string key(buffer->data(), decoded->size);
                copies.skeleton.append(Json(key).dump());
                wipe(key);
            } else {
                copies.skeleton.append("\"\"");
                in_buffer.emplace(copies.values.size(), decoded->size);
                copies.values.push_back({string_values, std::string()});
                ++string_values;
            }
        } else {
            std::optional<json_string::Literal> literal = decode_large(text, open, !decoded_one);
            decoded_one = true;
            if (!literal) {
                return Json(Json::value_t::discarded);  // refused, or the text ends inside it
            }
            closing = literal->closing;
            if (is_key(text, closing)) {
                wipe(literal->value);
            } else {
                copies.skeleton.append(text.substr(copied, open - copied)).append("\"\"");
                copied = closing + 1;
                copies.values.push_back({string_values, std::move(literal->value)});
                ++string_values;
            }
        }
        open = next_literal(text, closing + 1);
    }
    if (copies.values.empty() && !overwritten) {
        return Json::parse(text, nullptr, /*allow_exceptions=*/false);
    }
    copies.skeleton.append(text.substr(copied));
    if (in_buffer) {
        // The buffer becomes the value: what it holds past the value is wiped.
        const auto [place, size] = *in_buffer;
        crypto::cleanse(buffer->data() + size, buffer->size() - size);
        buffer->resize(size);
        copies.values[place].text = std::move(*buffer);
    }

    // The library's string values arrive in the text's order: the ones
    // decoded above take the place of their "".
    std::size_t next_value = 0;
    std::size_t next_decoded = 0;
    const Json::parser_callback_t put_back = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::value && parsed.is_string()) {
            if (next_decoded < copies.values.size() && copies.values[next_decoded].index == next_value) {
                parsed.get_ref<std::string&>().swap(copies.values[next_decoded].text);
                ++next_decoded;
            }
            ++next_value;
        }
        return true;
    };
    return Json::parse(copies.skeleton, put_back, /*allow_exceptions=*/false);
}

}  // namespace

Json read_request(std::string_view text, std::size_t large_string_bytes) {
    return read(text, nullptr, large_string_bytes);
}

Json read_request_in_place(std::string& buffer, std::size_t large_string_bytes) {
    Json request = read(buffer, &buffer, large_string_bytes);
    // Whatever is left of it (all of it when it did not become a value).
    crypto::cleanse(buffer.data(), buffer.capacity());
    buffer.clear();
    return request;
}

}  // namespace kinfolio::commands
