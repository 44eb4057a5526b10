/*
 * Checks single field values and answers with null for acceptance or a static Chinese reason,
 * which the caller must not free.
 */
#include "models/field_rules.h"

#include <algorithm>

namespace kinfolio::rules {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

const char* clock_time(const std::string& value) {
    if (value.empty()) {
        return nullptr;
    }
    // The size test comes first so that the indexing stays in bounds: "9:30" stops there, while
    // "24:00" passes the shape and fails on the hours.
    const bool shaped = value.size() == 5 && is_digit(value[0]) && is_digit(value[1]) && value[2] == ':' &&
                        is_digit(value[3]) && is_digit(value[4]);
    if (shaped) {
        const int hours = (value[0] - '0') * 10 + (value[1] - '0');
        const int minutes = (value[3] - '0') * 10 + (value[4] - '0');
        if (hours <= 23 && minutes <= 59) {
            return nullptr;
        }
    }
    return "时间须为 00:00 到 23:59 之间的“时:分”，或留空";
}

const char* refused_by(const ValueList& list, std::string_view value) {
    // A list without a refusal text, such as kGenders, accepts every value.
    if (list.refusal == nullptr || std::ranges::find(list.values, value) != list.values.end()) {
        return nullptr;
    }
    return list.refusal;
}

}  // namespace kinfolio::rules
