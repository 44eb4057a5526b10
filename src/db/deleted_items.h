#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "models/field_rules.h"
#include "models/record_fields.h"
#include "models/records.h"

namespace kinfolio {

// How long a deleted member, measurement or record is kept for putting
// back ("最近删除") before it is purged.
inline constexpr int kDaysDeletedItemsAreKept = 30;

// Where the store reads the current time (when a deletion happened, which
// deleted items have expired). Tests give it a clock of their own.
using StoreClock = std::function<std::chrono::system_clock::time_point()>;

// One deletion kept for putting back (a plan taken with its recorded doses). `kind` is rules::kDeletedKinds'
// word; `item_id` the deleted row's id; `member_id` and `member_name` the
// member it belonged to (the deleted member herself, for a member) as named
// when it was deleted; `deleted_at` a utc_stamp; `days_left` the whole days
// (rounded up, at least 1) until it is purged. `vital_count`,
// `record_count` and `lab_panel_count` count the measurements, records and
// lab panels it holds (for a member, those deleted with her). `vital`,
// `record` or `lab_panel` is the deleted row itself, for those kinds.
struct DeletedItem {
    int64_t id = 0;
    std::string kind;
    std::string item_id;
    std::string member_id;
    std::string member_name;
    std::string deleted_at;
    int64_t days_left = 0;
    int64_t vital_count = 0;
    int64_t record_count = 0;
    std::optional<VitalSign> vital;
    std::optional<MedicalRecord> record;
    // The deleted plan itself, for that kind.
    std::optional<Medication> medication{};
    int64_t lab_panel_count = 0;
    std::optional<LabPanel> lab_panel;
    // The files kept with it (of its records and lab panels), and their bytes.
    int64_t attachment_count = 0;
    int64_t attachment_bytes = 0;

    bool operator==(const DeletedItem&) const = default;
};

// Written only (the list's answer).
template <>
struct Description<DeletedItem> {
    static constexpr std::string_view name = "DeletedItem";
    static constexpr auto fields = std::make_tuple(
        field("id", &DeletedItem::id),
        field("kind", &DeletedItem::kind, Written::Always, Presence::Required, rules::kDeletedKinds),
        field("item_id", &DeletedItem::item_id), field("member_id", &DeletedItem::member_id),
        field("member_name", &DeletedItem::member_name), field("deleted_at", &DeletedItem::deleted_at),
        field("days_left", &DeletedItem::days_left), field("vital_count", &DeletedItem::vital_count),
        field("record_count", &DeletedItem::record_count), field("vital", &DeletedItem::vital),
        field("record", &DeletedItem::record), field("medication", &DeletedItem::medication),
        field("lab_panel_count", &DeletedItem::lab_panel_count), field("lab_panel", &DeletedItem::lab_panel),
        field("attachment_count", &DeletedItem::attachment_count),
        field("attachment_bytes", &DeletedItem::attachment_bytes));
};

}  // namespace kinfolio
