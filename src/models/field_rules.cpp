#include "models/field_rules.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kinfolio::rules {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

template <std::size_t N>
bool one_of(const std::string& value, const std::array<std::string_view, N>& allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

}  // namespace

const char* clock_time(const std::string& value) {
    if (value.empty()) {
        return nullptr;
    }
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

const char* measurement_context(const std::string& value) {
    static constexpr std::array<std::string_view, 5> kAllowed = {"", "fasting", "after_meal", "before_sleep",
                                                                 "other"};
    return one_of(value, kAllowed) ? nullptr : "测量情境须为空腹、餐后、睡前、其他之一，或留空";
}

const char* blood_type(const std::string& value) {
    static constexpr std::array<std::string_view, 5> kAllowed = {"", "A", "B", "AB", "O"};
    return one_of(value, kAllowed) ? nullptr : "血型须为 A、B、AB、O 之一，或留空（未知）";
}

const char* rh_factor(const std::string& value) {
    static constexpr std::array<std::string_view, 3> kAllowed = {"", "positive", "negative"};
    return one_of(value, kAllowed) ? nullptr : "Rh 血型须为阳性、阴性之一，或留空（未知）";
}

}  // namespace kinfolio::rules
