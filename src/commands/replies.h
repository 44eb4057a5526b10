#pragma once

#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.h"
#include "commands/json_text.h"
#include "errors/app_error.h"
#include "models/records_json.h"

namespace kinfolio::commands {

// A result that is already JSON text (the backup document as one string).
struct JsonText {
    std::string text;
};

// Turning command results into replies: a value becomes its JSON text, an
// AppError its display text. The only place where an AppError is turned
// into text for the page.

inline Reply reply_from(const AppError& error) { return Reply::failure(error.display()); }

inline Reply reply_from(const Result<void>& result) {
    return result ? Reply::success("null") : reply_from(result.error());
}

inline Reply reply_from(const Result<bool>& result) {
    return result ? Reply::success(*result ? "true" : "false") : reply_from(result.error());
}

inline Reply reply_from(Result<JsonText>&& result) {
    return result ? Reply::success(std::move(result->text)) : reply_from(result.error());
}

template <typename Record>
Reply reply_from(const Result<std::vector<Record>>& result) {
    if (!result) {
        return reply_from(result.error());
    }
    std::string text;
    text.reserve(result->size() * 256);
    json_text::Output out(text);
    if (!json_text::write_array(out, std::span<const Record>(*result), json_text::Layout::Compact, 0)) {
        return reply_from(AppError::encoding("保存的文本不是有效的 UTF-8"));
    }
    return Reply::success(std::move(text));
}

template <typename Record>
Reply reply_from(const Result<Record>& result) {
    return result ? Reply::success(to_json(*result).dump()) : reply_from(result.error());
}

// Store reads that cannot fail yet (their failures are absorbed below).
template <typename Record>
Reply reply_from(const Record& record) {
    return Reply::success(to_json(record).dump());
}

}  // namespace kinfolio::commands
