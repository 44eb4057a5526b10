/*
 * Turns a safety copy's time, reason and number into a file name and back, and formats the time
 * for display. Names come in two forms: the current one puts a sequence number after the reason,
 * the older one puts a same-second number before "-before-". format writes either form, and parse
 * accepts only these spellings, reading from left to right and checking the date before the rest.
 * Both share the prefix, separator and suffix constants, so a change to one of them makes existing
 * files unrecognized.
 */
#include "db/safety_copy_names.h"

#include "models/field_rules.h"

#include <cstdio>

namespace kinfolio::safety_copy_names {
namespace {

constexpr std::string_view kPrefix = "kinfolio-";
constexpr std::string_view kBefore = "-before-";
constexpr std::string_view kSuffix = ".db";

bool is_leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must be 1 to 12, as it indexes the table; is_valid tests it before calling.
int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

bool is_valid(const LocalTime& t) {
    return t.year >= 1970 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= days_in_month(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
           t.minute <= 59 && t.second >= 0 && t.second <= 60;  // 60: a leap second
}

// A number of 1 to `max_digits` digits without a leading zero at the start
// of `text`, followed by `after`; removes both from `text`.
template <typename Number>
bool leading_number(std::string_view& text, std::size_t max_digits, std::string_view after, Number& out);

// Reads `count` decimal digits at `text[at]` into `out`.
template <typename Number>
bool digits(std::string_view text, std::size_t at, std::size_t count, Number& out) {
    // Checked before any character is read, so a name cut short is refused rather than read past
    // its end.
    if (at + count > text.size()) {
        return false;
    }
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        // Callers ask for at most 9 digits, so the largest value is 999999999, which fits a 32-bit
        // int.
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

template <typename Number>
bool leading_number(std::string_view& text, std::size_t max_digits, std::string_view after, Number& out) {
    std::size_t length = 0;
    while (length < text.size() && text[length] >= '0' && text[length] <= '9') {
        ++length;
    }
    // The length limit is tested before digits runs, which prevents overflow. Refusing a leading
    // zero gives each number one spelling and rules out 0.
    if (length == 0 || length > max_digits || text[0] == '0' || !digits(text, 0, length, out) ||
        !text.substr(length).starts_with(after)) {
        return false;
    }
    // From "12-before-wipe.db" with "-before-" as the text after, out is 12 and "wipe.db" remains.
    // On failure text is untouched, though out may have been written.
    text.remove_prefix(length + after.size());
    return true;
}

// These words must equal the ones reason_word returns, or names written by format would not parse.
std::optional<Reason> parse_reason(std::string_view word) {
    if (word == "wipe") {
        return Reason::Wipe;
    }
    if (word == "restore") {
        return Reason::Restore;
    }
    return std::nullopt;
}

}  // namespace

std::string_view reason_word(Reason reason) {
    return rules::kSafetyCopyReasonWords[reason == Reason::Wipe ? 0 : 1];
}

std::string format(const Name& name) {
    const LocalTime& t = name.taken;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    std::string text(kPrefix);
    text += stamp;
    // A positive sequence takes precedence and drops the same-second number. Sequence 0 with
    // same_second 3 ends in "-3-before-wipe.db"; sequence 12 ends in "-before-wipe-12.db".
    if (name.sequence == 0 && name.same_second > 1) {
        text += '-' + std::to_string(name.same_second);
    }
    text += kBefore;
    text += reason_word(name.reason);
    if (name.sequence > 0) {
        text += '-' + std::to_string(name.sequence);
    }
    text += kSuffix;
    return text;
}

std::optional<Name> parse(std::string_view file_name) {
    // kinfolio-YYYY-MM-DD_HHMMSS: the prefix and 17 characters.
    if (!file_name.starts_with(kPrefix)) {
        return std::nullopt;
    }
    const std::size_t at = kPrefix.size();
    Name name;
    LocalTime& t = name.taken;
    // The order matters: substr throws when it starts past the end, and each digits call first
    // proves the name reaches that position.
    if (!digits(file_name, at, 4, t.year) || file_name.substr(at + 4, 1) != "-" ||
        !digits(file_name, at + 5, 2, t.month) || file_name.substr(at + 7, 1) != "-" ||
        !digits(file_name, at + 8, 2, t.day) || file_name.substr(at + 10, 1) != "_" ||
        !digits(file_name, at + 11, 2, t.hour) || !digits(file_name, at + 13, 2, t.minute) ||
        !digits(file_name, at + 15, 2, t.second) || !is_valid(t)) {
        return std::nullopt;
    }
    std::string_view rest = file_name.substr(at + 17);
    if (rest.starts_with('-') && !rest.starts_with(kBefore)) {
        // The older form's "-N" (2 to 999) before "-before-".
        rest.remove_prefix(1);
        // 1 is refused because a first copy carries no number. Success also consumes "-before-",
        // so both branches leave rest at the reason.
        if (!leading_number(rest, 3, kBefore, name.same_second) || name.same_second < 2) {
            return std::nullopt;
        }
    } else if (rest.starts_with(kBefore)) {
        rest.remove_prefix(kBefore.size());
    } else {
        return std::nullopt;
    }
    if (!rest.ends_with(kSuffix)) {
        return std::nullopt;
    }
    rest.remove_suffix(kSuffix.size());
    // Without a dash, substr takes all of rest. "restore-12" splits into "restore" and "12".
    const std::size_t dash = rest.find('-');
    const auto reason = parse_reason(rest.substr(0, dash));
    if (!reason) {
        return std::nullopt;
    }
    name.reason = *reason;
    if (dash != std::string_view::npos) {
        // The numbered form: "-S" after the reason, never with the older "-N".
        std::string_view number = rest.substr(dash + 1);
        // The empty text after the number matches anything, so the empty() test is what refuses
        // "12x". The same_second test relies on that field being 1 unless the older number was
        // read.
        if (name.same_second != 1 || !leading_number(number, 9, "", name.sequence) || !number.empty()) {
            return std::nullopt;
        }
    }
    return name;
}

std::string display_time(const LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

}  // namespace kinfolio::safety_copy_names
