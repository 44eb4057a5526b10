#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "models/records.h"
#include "models/records_json.h"

namespace kinfolio::commands::arguments {

// How one argument of a command is decoded from its key in the call's
// arguments object. Each kind names the C++ type it yields and a reader
// that either yields it or says what was wrong with the value.

struct Text {
    using Value = std::string;
    std::string_view key;
    static std::expected<Value, std::string> read(const nlohmann::json& value) {
        if (!value.is_string()) {
            return std::unexpected(std::string("expected a string, found ") + value.type_name());
        }
        return value.get<std::string>();
    }
};

// A record argument, read by its reader from models/records_json.h.
template <typename Decoded, std::expected<Decoded, std::string> (*Reader)(const nlohmann::json&)>
struct RecordOf {
    using Value = Decoded;
    std::string_view key;
    static std::expected<Value, std::string> read(const nlohmann::json& value) { return Reader(value); }
};

using Member = RecordOf<FamilyMember, member_from_json>;
using Vital = RecordOf<VitalSign, vital_from_json>;
using Record = RecordOf<MedicalRecord, record_from_json>;
using Settings = RecordOf<AppSettings, settings_from_json>;

}  // namespace kinfolio::commands::arguments
