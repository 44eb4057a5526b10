#pragma once

#include <string>
#include <vector>

#include "commands/dispatcher.h"
#include "errors/app_error.h"
#include "models/json_text.h"
#include "text/utf8.h"

namespace kinfolio::commands {

// A result that is already JSON text (the backup document as one string).
struct JsonText {
    std::string text;
};

// Turning command results into replies: a value becomes its JSON text, an
// AppError its display text. The only place where an AppError is turned
// into text for the page.

// The text is always valid UTF-8 (a payload quoting foreign bytes gets
// U+FFFD), so every caller can write it as a JSON string.
inline Reply reply_from(const AppError& error) {
    return Reply::failure(text::replace_invalid_utf8(error.display()));
}

inline Reply reply_from(const Result<void>& result) {
    return result ? Reply::success("null") : reply_from(result.error());
}

inline Reply reply_from(const Result<bool>& result) {
    return result ? Reply::success(*result ? "true" : "false") : reply_from(result.error());
}

inline Reply reply_from(const Result<int64_t>& result) {
    return result ? Reply::success(std::to_string(*result)) : reply_from(result.error());
}

inline Reply reply_from(Result<JsonText>&& result) {
    return result ? Reply::success(std::move(result->text)) : reply_from(result.error());
}

// A record, or a list of records, as its compact JSON text.
template <typename Value>
Reply reply_from(const Result<Value>& result) {
    return result ? Reply::success(json_text::to_text(*result)) : reply_from(result.error());
}

// A text (valid UTF-8) as a JSON string.
inline Reply reply_from(const Result<std::string>& result) {
    if (!result) {
        return reply_from(result.error());
    }
    std::string text;
    json_text::Output out(text);
    json_text::write_string(out, *result);
    return Reply::success(std::move(text));
}

// A record or null.
template <typename Value>
Reply reply_from(const Result<std::optional<Value>>& result) {
    if (!result) {
        return reply_from(result.error());
    }
    return Reply::success(*result ? json_text::to_text(**result) : std::string("null"));
}

// Store reads that cannot fail yet (their failures are absorbed below).
template <typename Record>
Reply reply_from(const Record& record) {
    return Reply::success(json_text::to_text(record));
}

}  // namespace kinfolio::commands
