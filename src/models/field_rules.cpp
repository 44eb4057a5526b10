/*
 * Checks single field values and answers nullptr for an accepted one or the text that explains the
 * refusal. The larger checks are built from the smaller: local_minute joins calendar_date and
 * clock_time, and dose_times runs clock_time on its items. The pointers lead to string literals
 * or, in refused_by, to the list's own text, so callers must not free them.
 */
#include "models/field_rules.h"

#include <algorithm>
#include <set>

#include "models/calendar.h"

namespace kinfolio::rules {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

const char* calendar_date(const std::string& value) {
    return calendar::parse_date(value) ? nullptr : "日期须为“年-月-日”（例如 2026-03-08）";
}

const char* calendar_date_or_empty(const std::string& value) {
    return value.empty() ? nullptr : calendar_date(value);
}

const char* local_minute(const std::string& value) {
    static constexpr const char* kRefusal = "服药时间须为“年-月-日T时:分”（例如 2026-03-08T08:00）";
    // The length comes first so that position 10 and both parts exist. It also leaves five
    // characters for the time, so clock_time's acceptance of "" cannot let a missing time through.
    if (value.size() != 16 || value[10] != 'T' || calendar_date(value.substr(0, 10)) != nullptr ||
        clock_time(value.substr(11)) != nullptr) {
        return kRefusal;
    }
    return nullptr;
}

const char* filled_in(const std::string& value) {
    return value.find_first_not_of(" \t\r\n") == std::string::npos ? "不能为空" : nullptr;
}

const char* dose_times(const std::vector<std::string>& value) {
    // Views of the strings in `value`, needed only during this call. Comparing texts finds every
    // repeat because a time has just one accepted spelling.
    std::set<std::string_view> seen;
    for (const std::string& time : value) {
        // clock_time accepts an empty text, so a blank entry has to be refused separately.
        if (time.empty() || clock_time(time) != nullptr) {
            return "服药时间须为 00:00 到 23:59 之间的“时:分”";
        }
        if (!seen.insert(time).second) {
            return "同一服药时间填写了两次";
        }
    }
    return nullptr;
}

const char* weekdays(const std::vector<int64_t>& value) {
    // An empty list passes; scheduled_on takes it as no limit on weekdays.
    std::set<int64_t> seen;
    for (const int64_t day : value) {
        if (day < 1 || day > 7) {
            return "星期须为 1（星期一）到 7（星期日）";
        }
        if (!seen.insert(day).second) {
            return "同一星期几填写了两次";
        }
    }
    return nullptr;
}

const char* day_interval(const int64_t& value) {
    return value >= 1 ? nullptr : "间隔天数须为不小于 1 的整数";
}

const char* clock_time(const std::string& value) {
    if (value.empty()) {
        return nullptr;
    }
    // The length is tested before any character is read. "8:00" fails here with four characters,
    // while "24:00" has the right shape and fails on the hour below.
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
    // A list without a refusal text accepts any value, even one it does not hold.
    if (list.refusal == nullptr || std::ranges::find(list.values, value) != list.values.end()) {
        return nullptr;
    }
    return list.refusal;
}

}  // namespace kinfolio::rules
