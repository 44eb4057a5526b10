#pragma once

#include <string>

namespace kinfolio::rules {

// What a field's value must look like, where the record description asks for
// more than the JSON type. Each returns the reason a value is refused (a
// short Chinese sentence for the person who entered it), or null when the
// value is accepted.

// A local time of day "HH:MM" from 00:00 to 23:59, or "" (not given).
const char* clock_time(const std::string& value);

// When a measurement was taken: "fasting", "after_meal", "before_sleep", "other" or "".
const char* measurement_context(const std::string& value);

// ABO blood group: "A", "B", "AB", "O" or "" (unknown).
const char* blood_type(const std::string& value);

// Rh factor: "positive", "negative" or "" (unknown).
const char* rh_factor(const std::string& value);

}  // namespace kinfolio::rules
