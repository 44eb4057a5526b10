#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "backup/restore.h"
#include "crypto/secret_bytes.h"
#include "errors/app_error.h"
#include "models/field_rules.h"
#include "models/records.h"
#include "models/records_json.h"

namespace kinfolio::commands::arguments {

// How one argument of a command is decoded from its key in the call's
// arguments object. Each kind names the C++ type it yields and a reader
// that either yields it or says, in a short Chinese phrase, what was wrong
// with the value (the dispatcher adds the key and the command).

// The Chinese name of a JSON value's type, for "应为文本，收到的是数字".
std::string_view json_type_name(const nlohmann::json& value);

// The refusal of a value that should have been a text.
inline std::unexpected<std::string> not_text(const nlohmann::json& value) {
    return std::unexpected("应为文本，收到的是" + std::string(json_type_name(value)));
}

// The reason text of a reader's failure, whichever error form the reader uses.
inline std::string reason_of(const std::string& message) {
    return message;
}
inline std::string reason_of(const AppError& error) {
    return error.payload();
}

struct Text {
    using Value = std::string;
    std::string_view key;
    static std::expected<Value, std::string> read(const nlohmann::json& value) {
        if (!value.is_string()) {
            return not_text(value);
        }
        return value.get<std::string>();
    }
};

struct Flag {
    using Value = bool;
    std::string_view key;
    static std::expected<Value, std::string> read(const nlohmann::json& value) {
        if (!value.is_boolean()) {
            return std::unexpected("应为 true 或 false，收到的是" + std::string(json_type_name(value)));
        }
        return value.get<bool>();
    }
};

// A text read in place: a view of the string inside the call's arguments,
// for texts too large to copy (a whole backup). Valid only while the command
// runs; the dispatcher runs a command right after decoding its arguments,
// while they are alive.
struct TextView {
    using Value = std::string_view;
    std::string_view key;
    static std::expected<Value, std::string> read(const nlohmann::json& value) {
        if (!value.is_string()) {
            return not_text(value);
        }
        return std::string_view(value.get_ref<const std::string&>());
    }
};

// A text the command takes over and may change (an encrypted backup is
// opened inside its own buffer): moved out of the call's arguments when the
// caller hands them over (a request the dispatcher read), copied from them
// otherwise.
struct TakenText {
    using Value = std::string;
    std::string_view key;
    static std::expected<Value, std::string> read(const nlohmann::json& value) {
        if (!value.is_string()) {
            return not_text(value);
        }
        return value.get<std::string>();
    }
    static std::expected<Value, std::string> take(nlohmann::json& value) {
        if (!value.is_string()) {
            return not_text(value);
        }
        return std::move(value.get_ref<std::string&>());
    }
};

// A whole number from 0 up (a page of a document).
struct Index {
    using Value = int64_t;
    std::string_view key;
    static std::expected<Value, std::string> read(const nlohmann::json& value) {
        if (!value.is_number_integer() ||
            (value.is_number_integer() && !value.is_number_unsigned() && value.get<int64_t>() < 0)) {
            return std::unexpected(std::string("应为不小于 0 的整数"));
        }
        if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
            return std::unexpected(std::string("应为不小于 0 的整数"));
        }
        return value.get<int64_t>();
    }
};

// A whole number from 1 up (the number of a deleted item).
struct Number {
    using Value = int64_t;
    std::string_view key;
    static std::expected<Value, std::string> read(const nlohmann::json& value) {
        if (!value.is_number()) {
            return std::unexpected("应为正整数，收到的是" + std::string(json_type_name(value)));
        }
        if (!value.is_number_integer() || value.get<int64_t>() < 1) {
            return std::unexpected(std::string("应为正整数"));
        }
        return value.get<int64_t>();
    }
};

// A text that must not outlive its use (a password): read straight into
// SecretBytes, which are wiped when dropped and never copied.
struct Secret {
    using Value = crypto::SecretBytes;
    std::string_view key;
    static std::expected<Value, std::string> read(const nlohmann::json& value) {
        if (!value.is_string()) {
            return not_text(value);
        }
        const std::string& text = value.get_ref<const std::string&>();
        return crypto::SecretBytes(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
};

// An argument that may be left out or given as null: the value is then
// empty. Anything else is read by `Kind`.
template <typename Kind>
struct Optional {
    using Value = std::optional<typename Kind::Value>;
    static constexpr bool kMayBeLeftOut = true;
    std::string_view key;
    static std::expected<Value, std::string> read(const nlohmann::json& value) {
        if (value.is_null()) {
            return Value();
        }
        auto read_value = Kind::read(value);
        if (!read_value) {
            return std::unexpected(std::move(read_value.error()));
        }
        return Value(std::move(*read_value));
    }
};

// The text held by a Secret argument.
inline std::string_view text_of(const crypto::SecretBytes& secret) {
    return {reinterpret_cast<const char*>(secret.data()), secret.size()};
}

// How restore_backup treats the stored rows: one of rules::kRestoreModes,
// "replace" or "merge".
struct Mode {
    using Value = RestoreMode;
    std::string_view key;
    static std::expected<Value, std::string> read(const nlohmann::json& value) {
        if (!value.is_string() ||
            rules::refused_by(rules::kRestoreModes, value.get_ref<const std::string&>())) {
            return std::unexpected(std::string(rules::kRestoreModes.refusal));
        }
        // The list is in RestoreMode's order.
        return value.get_ref<const std::string&>() == rules::kRestoreModeWords[0] ? RestoreMode::Replace
                                                                                  : RestoreMode::Merge;
    }
};

// A record argument, read by its reader from models/records_json.h.
template <typename Decoded, auto Reader>
struct RecordOf {
    using Value = Decoded;
    std::string_view key;
    static std::expected<Value, std::string> read(const nlohmann::json& value) {
        auto decoded = Reader(value);
        if (!decoded) {
            return std::unexpected(reason_of(decoded.error()));
        }
        return std::move(*decoded);
    }
};

using Member = RecordOf<FamilyMember, member_from_json>;
using Vital = RecordOf<VitalSign, vital_from_json>;
using Record = RecordOf<MedicalRecord, record_from_json>;
using Settings = RecordOf<AppSettings, settings_from_json>;
using MedicationPlan = RecordOf<Medication, medication_from_json>;
using Recurring = RecordOf<RecurringItem, recurring_item_from_json>;
using Panel = RecordOf<LabPanel, lab_panel_from_json>;
using LabTestEntry = RecordOf<AddedLabTest, added_lab_test_from_json>;

}  // namespace kinfolio::commands::arguments
