#include "models/records_json.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace kinfolio {

namespace {

using OrderedJson = nlohmann::ordered_json;
using Json = nlohmann::json;

// Writing.

OrderedJson float_or_null(const std::optional<double>& value) {
    if (!value || !std::isfinite(*value)) {
        return nullptr;
    }
    return *value;
}

OrderedJson int_or_null(const std::optional<int32_t>& value) {
    if (!value) {
        return nullptr;
    }
    return *value;
}

// Builds an object whose keys keep the order of the field() calls. Faster
// than nlohmann's initializer-list form, which builds and copies a temporary
// array per key.
class ObjectBuilder {
public:
    explicit ObjectBuilder(std::size_t field_count) { fields().reserve(field_count); }

    ObjectBuilder& field(const char* key, OrderedJson value) {
        fields().emplace(key, std::move(value));
        return *this;
    }

    OrderedJson build() { return std::move(object_); }

private:
    OrderedJson::object_t& fields() { return object_.get_ref<OrderedJson::object_t&>(); }

    OrderedJson object_ = OrderedJson::object();
};

// The value of a JSON integer that `Integer` can hold; nothing for any other
// value. nlohmann reads 120.5 and 1e2 as floats, so only is_number_integer
// values (signed or unsigned) are candidates; the range is checked here.
template <typename Integer>
std::optional<Integer> integer_within(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        if (std::in_range<Integer>(number)) {
            return static_cast<Integer>(number);
        }
    } else if (value.is_number_integer()) {
        const auto number = value.get<int64_t>();
        if (std::in_range<Integer>(number)) {
            return static_cast<Integer>(number);
        }
    }
    return std::nullopt;
}

// Reading: fills fields one by one from a JSON object and keeps the first
// rejection; later reads do nothing once a field has been rejected.
class FieldReader {
public:
    explicit FieldReader(const Json& object) : object_(object) {}

    void text(const char* key, std::string& out) {
        if (const Json* value = required(key)) {
            if (!value->is_string()) {
                return reject_type(key, "a string");
            }
            out = value->get_ref<const std::string&>();
        }
    }

    void boolean(const char* key, bool& out) {
        if (const Json* value = required(key)) {
            if (!value->is_boolean()) {
                return reject_type(key, "a boolean");
            }
            out = value->get<bool>();
        }
    }

    void int64(const char* key, int64_t& out) {
        if (const Json* value = required(key)) {
            const auto number = integer_within<int64_t>(*value);
            if (!number) {
                return reject_type(key, "a 64-bit integer");
            }
            out = *number;
        }
    }

    void optional_float(const char* key, std::optional<double>& out) {
        if (const Json* value = optional(key)) {
            if (!value->is_number()) {
                return reject_type(key, "a number");
            }
            out = value->get<double>();  // an integer becomes the equal float
        }
    }

    void optional_int32(const char* key, std::optional<int32_t>& out) {
        if (const Json* value = optional(key)) {
            const auto number = integer_within<int32_t>(*value);
            if (!number) {
                return reject_type(key, "a 32-bit integer");
            }
            out = *number;
        }
    }

    // The record, or the first rejection.
    template <typename Record>
    std::expected<Record, std::string> finish(Record record) {
        if (error_) {
            return std::unexpected(std::move(*error_));
        }
        return record;
    }

private:
    // The value under `key`, or null after recording "missing field".
    const Json* required(const char* key) {
        if (error_) {
            return nullptr;
        }
        const auto found = object_.find(key);
        if (found == object_.end()) {
            error_ = std::string("missing field `") + key + "`";
            return nullptr;
        }
        return &*found;
    }

    // The value under `key`, or null when the key is missing or holds null
    // (out keeps its absent value).
    const Json* optional(const char* key) {
        if (error_) {
            return nullptr;
        }
        const auto found = object_.find(key);
        if (found == object_.end() || found->is_null()) {
            return nullptr;
        }
        return &*found;
    }

    void reject_type(const char* key, const char* expected) {
        error_ = std::string("invalid type for `") + key + "`: expected " + expected;
    }

    const Json& object_;
    std::optional<std::string> error_;
};

std::unexpected<std::string> not_an_object(const char* type_name) {
    return std::unexpected(std::string("invalid type for ") + type_name + ": expected an object");
}

}  // namespace

OrderedJson to_json(const FamilyMember& member) {
    return ObjectBuilder(7)
        .field("id", member.id)
        .field("name", member.name)
        .field("gender", member.gender)
        .field("birth_date", member.birth_date)
        .field("relationship", member.relationship)
        .field("is_default", member.is_default)
        .field("created_at", member.created_at)
        .build();
}

OrderedJson to_json(const VitalSign& vital) {
    return ObjectBuilder(11)
        .field("id", vital.id)
        .field("member_id", vital.member_id)
        .field("date", vital.date)
        .field("height", float_or_null(vital.height))
        .field("weight", float_or_null(vital.weight))
        .field("systolic", int_or_null(vital.systolic))
        .field("diastolic", int_or_null(vital.diastolic))
        .field("heart_rate", int_or_null(vital.heart_rate))
        .field("blood_sugar", float_or_null(vital.blood_sugar))
        .field("notes", vital.notes)
        .field("created_at", vital.created_at)
        .build();
}

OrderedJson to_json(const MedicalRecord& record) {
    return ObjectBuilder(11)
        .field("id", record.id)
        .field("member_id", record.member_id)
        .field("record_type", record.record_type)
        .field("title", record.title)
        .field("date", record.date)
        .field("hospital", record.hospital)
        .field("doctor", record.doctor)
        .field("content", record.content)
        .field("attachments", record.attachments)
        .field("created_at", record.created_at)
        .field("updated_at", record.updated_at)
        .build();
}

OrderedJson to_json(const AppSettings& settings) {
    return ObjectBuilder(2)
        .field("auto_lock_minutes", settings.auto_lock_minutes)
        .field("default_member_id", settings.default_member_id)
        .build();
}

OrderedJson to_json(const HealthSummary& summary) {
    return ObjectBuilder(6)
        .field("member_count", summary.member_count)
        .field("total_records", summary.total_records)
        .field("total_vitals", summary.total_vitals)
        .field("allergies_count", summary.allergies_count)
        .field("medications_count", summary.medications_count)
        .field("latest_vitals", summary.latest_vitals ? to_json(*summary.latest_vitals) : OrderedJson(nullptr))
        .build();
}

std::expected<FamilyMember, std::string> member_from_json(const Json& value) {
    if (!value.is_object()) {
        return not_an_object("FamilyMember");
    }
    FamilyMember member;
    FieldReader reader(value);
    reader.text("id", member.id);
    reader.text("name", member.name);
    reader.text("gender", member.gender);
    reader.text("birth_date", member.birth_date);
    reader.text("relationship", member.relationship);
    reader.boolean("is_default", member.is_default);
    reader.text("created_at", member.created_at);
    return reader.finish(std::move(member));
}

std::expected<VitalSign, std::string> vital_from_json(const Json& value) {
    if (!value.is_object()) {
        return not_an_object("VitalSign");
    }
    VitalSign vital;
    FieldReader reader(value);
    reader.text("id", vital.id);
    reader.text("member_id", vital.member_id);
    reader.text("date", vital.date);
    reader.optional_float("height", vital.height);
    reader.optional_float("weight", vital.weight);
    reader.optional_int32("systolic", vital.systolic);
    reader.optional_int32("diastolic", vital.diastolic);
    reader.optional_int32("heart_rate", vital.heart_rate);
    reader.optional_float("blood_sugar", vital.blood_sugar);
    reader.text("notes", vital.notes);
    reader.text("created_at", vital.created_at);
    return reader.finish(std::move(vital));
}

std::expected<MedicalRecord, std::string> record_from_json(const Json& value) {
    if (!value.is_object()) {
        return not_an_object("MedicalRecord");
    }
    MedicalRecord record;
    FieldReader reader(value);
    reader.text("id", record.id);
    reader.text("member_id", record.member_id);
    reader.text("record_type", record.record_type);
    reader.text("title", record.title);
    reader.text("date", record.date);
    reader.text("hospital", record.hospital);
    reader.text("doctor", record.doctor);
    reader.text("content", record.content);
    reader.text("attachments", record.attachments);
    reader.text("created_at", record.created_at);
    reader.text("updated_at", record.updated_at);
    return reader.finish(std::move(record));
}

std::expected<AppSettings, std::string> settings_from_json(const Json& value) {
    if (!value.is_object()) {
        return not_an_object("AppSettings");
    }
    AppSettings settings;
    FieldReader reader(value);
    reader.int64("auto_lock_minutes", settings.auto_lock_minutes);
    reader.text("default_member_id", settings.default_member_id);
    return reader.finish(std::move(settings));
}

}  // namespace kinfolio
