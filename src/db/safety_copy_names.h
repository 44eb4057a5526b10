#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kinfolio::safety_copy_names {

// The file names of safety copies, e.g. "kinfolio-2026-12-16_143005-before-wipe.db":
//
//   kinfolio-YYYY-MM-DD_HHMMSS[-N]-before-REASON.db
//
// with the local date and time the copy was taken, REASON "wipe" or
// "restore", and N (2 to 999, no leading zero) only for a second or later
// copy taken within the same second. A name is valid only in exactly this
// form (so none holds a "/" or ".."), with a real calendar date and time.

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
    int sequence = 1;  // 1 for the first copy of its second
    Reason reason = Reason::Wipe;

    // Newer copies compare greater: by time, then by sequence.
    auto order() const { return std::make_pair(taken, sequence); }
};

inline constexpr int kMaxSequence = 999;

std::string format(const Name& name);

// The parts of a valid name; nothing for any other text.
std::optional<Name> parse(std::string_view file_name);

// "YYYY-MM-DD HH:MM:SS".
std::string display_time(const LocalTime& time);

}  // namespace kinfolio::safety_copy_names
