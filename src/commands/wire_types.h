#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "backup/restore.h"
#include "commands/replies.h"
#include "crypto/secret_bytes.h"
#include "errors/app_error.h"
#include "models/field_rules.h"
#include "models/record_fields.h"

namespace kinfolio::commands::wire {

// The type a value has on the bridge, written as the page's TypeScript type:
// "string", "number", "boolean", "null", a record by its description's
// name ("FamilyMember"), a word list by its name ("RestoreMode"), "T | null"
// for an optional, "T[]" for a list. The command table records it for each
// argument and answer, and the page's contract is written from it.

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
struct IsList : std::false_type {};
template <typename T>
struct IsList<std::vector<T>> : std::true_type {};

template <typename T>
struct IsResult : std::false_type {};
template <typename T>
struct IsResult<Result<T>> : std::true_type {};

template <typename T>
std::string type_of() {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_void_v<V>) {
        return "null";
    } else if constexpr (IsResult<V>::value) {
        return type_of<typename V::value_type>();
    } else if constexpr (std::is_same_v<V, bool>) {
        return "boolean";
    } else if constexpr (std::is_arithmetic_v<V>) {
        return "number";
    } else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view> ||
                         std::is_same_v<V, crypto::SecretBytes>) {
        return "string";
    } else if constexpr (std::is_same_v<V, JsonText>) {
        // Every JsonText a command answers holds one JSON string (a document as text).
        return "string";
    } else if constexpr (std::is_same_v<V, RestoreMode>) {
        return std::string(rules::kRestoreModes.name);
    } else if constexpr (IsOptional<V>::value) {
        return type_of<typename V::value_type>() + " | null";
    } else if constexpr (IsList<V>::value) {
        const std::string element = type_of<typename V::value_type>();
        return element.find(' ') == std::string::npos ? element + "[]" : "(" + element + ")[]";
    } else {
        return std::string(Description<V>::name);
    }
}

// The type of a record field: its word list's name, where it has one that
// is not open.
template <typename Field>
std::string field_type_of(const Field& field) {
    if (field.values != nullptr && !field.values->open) {
        return std::string(field.values->name);
    }
    return type_of<typename Field::ValueType>();
}

}  // namespace kinfolio::commands::wire
