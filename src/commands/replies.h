#pragma once

#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.h"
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
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    array.get_ref<nlohmann::ordered_json::array_t&>().reserve(result->size());
    for (const Record& record : *result) {
        array.push_back(to_json(record));
    }
    return Reply::success(array.dump());
}

template <typename Record>
Reply reply_from(const Result<Record>& result) {
    return result ? Reply::success(to_json(*result).dump()) : Reply::failure(result.error().display());
}

}  // namespace kinfolio::commands
