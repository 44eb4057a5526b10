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

struct Member {
    using Value = FamilyMember;
    std::string_view key;
    static std::expected<Value, std::string> read(const nlohmann::json& value) { return member_from_json(value); }
};

struct Vital {
    using Value = VitalSign;
    std::string_view key;
    static std::expected<Value, std::string> read(const nlohmann::json& value) { return vital_from_json(value); }
};

struct Record {
    using Value = MedicalRecord;
    std::string_view key;
    static std::expected<Value, std::string> read(const nlohmann::json& value) { return record_from_json(value); }
};

struct Settings {
    using Value = AppSettings;
    std::string_view key;
    static std::expected<Value, std::string> read(const nlohmann::json& value) { return settings_from_json(value); }
};

}  // namespace kinfolio::commands::arguments
