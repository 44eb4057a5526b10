#pragma once

#include <expected>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.h"
#include "commands/json_text.h"
#include "errors/app_error.h"
#include "models/records_json.h"

namespace kinfolio::commands {

// Turning command results into replies: a value becomes its JSON text, an
// AppError its display text.

inline Reply reply_from(const Result<void>& result) {
    return result ? Reply::success("null") : Reply::failure(result.error().display());
}

inline Reply reply_from(const std::expected<void, std::string>& result) {
    return result ? Reply::success("null") : Reply::failure(result.error());
}

template <typename Record>
Reply reply_from(const Result<std::vector<Record>>& result) {
    if (!result) {
        return Reply::failure(result.error().display());
    }
    std::string text;
    text.reserve(result->size() * 256);
    json_text::Output out(text);
    if (!json_text::write_array(out, std::span<const Record>(*result), json_text::Layout::Compact, 0)) {
        return Reply::failure("invalid UTF-8 in a stored text");
    }
    return Reply::success(std::move(text));
}

template <typename Record>
Reply reply_from(const Result<Record>& result) {
    return result ? Reply::success(to_json(*result).dump()) : Reply::failure(result.error().display());
}

}  // namespace kinfolio::commands
