#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace kinfolio::safety_copy_names {

// The file names of safety copies, e.g. "kinfolio-2026-12-16_143005-before-wipe-7.db":
//
//   kinfolio-YYYY-MM-DD_HHMMSS-before-REASON-S.db
//
// with the local date and time the copy was taken (for reading only: local
// time may move back), REASON "wipe" or "restore", and S the copy's
// sequence number (1 to 999999999, no leading zero), one above the highest
// in the folder when it was taken: the order of the copies is the order of
// their numbers. Names written before copies were numbered stay valid:
//
//   kinfolio-YYYY-MM-DD_HHMMSS[-N]-before-REASON.db
//
// where N (2 to 999, no leading zero) numbered a second or later copy of
// the same second; they are older than every numbered copy. A name is valid
// only in exactly one of these forms (so none holds a "/" or ".."), with a
// real calendar date and time.

enum class Reason { Wipe, Restore };

// The word a reason is written as ("wipe", "restore").
std::string_view reason_word(Reason reason);

// A local date and time to the second.
struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    auto operator<=>(const LocalTime&) const = default;
};

struct Name {
    LocalTime taken;
    int64_t sequence = 0;  // 0: a name of the older form
    Reason reason = Reason::Wipe;
    int same_second = 1;  // the older form's N, 1 when absent

    // Newer copies compare greater: by sequence, then (older names, all
    // with sequence 0) by time and their number within the second.
    auto order() const { return std::make_tuple(sequence, taken, same_second); }
};

inline constexpr int64_t kMaxSequence = 999'999'999;

std::string format(const Name& name);

// The parts of a valid name; nothing for any other text.
std::optional<Name> parse(std::string_view file_name);

// "YYYY-MM-DD HH:MM:SS".
std::string display_time(const LocalTime& time);

}  // namespace kinfolio::safety_copy_names
